// Exports two of the entry points only.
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
}
