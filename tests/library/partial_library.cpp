// Exports some of the entry points only. Those that it has hand back what they were given, so
// that a test sees every argument arrive in its place (on 32-bit Windows: through __stdcall,
// under the plain names that the DLL exports).
#include "velmora6.h"

extern "C" {
int32_t VELMORA6_CALL GetErrorMessage_ex6(int32_t, int32_t, uint8_t *)
{
    return 7;
}
int32_t VELMORA6_CALL UnloadConnection_ex6(int16_t connectionNumber)
{
    return connectionNumber;
}
int32_t VELMORA6_CALL mb_setbit_ex6(int16_t markerByteNumber, uint8_t bitNumber, uint8_t value)
{
    return markerByteNumber * 1000 + bitNumber * 10 + value;
}
// The buffer gets the byte values of the arguments in order, the amount's in little-endian.
int32_t VELMORA6_CALL field_read_ex6(uint8_t fieldTypeCode, int16_t blockNumber,
                                     int16_t startNumber, int32_t amount, int32_t *bufferLength,
                                     uint8_t *buffer, int32_t *spare)
{
    const uint8_t given[] = {
        fieldTypeCode,        uint8_t(blockNumber),      uint8_t(blockNumber >> 8),
        uint8_t(startNumber), uint8_t(startNumber >> 8), uint8_t(amount),
        uint8_t(amount >> 8), uint8_t(amount >> 16),     uint8_t(amount >> 24)};
    int32_t written = 0;
    for (; written < *bufferLength && written < int32_t(sizeof given); ++written)
        buffer[written] = given[written];
    *bufferLength = written;
    *spare = 0x5a5a5a5a;
    return -amount;
}
}
