// A library that answers otherwise than the simulated controller, and never returns from one
// entry point: what a replay must notice, and what a trace must survive.
#include "velmora6.h"

#include <chrono>
#include <cstring>
#include <thread>

extern "C" {
int32_t VELMORA6_CALL LoadConnection_ex6(int16_t, const char *, int16_t, uint8_t *)
{
    return 0;
}
int32_t VELMORA6_CALL GetErrorMessage_ex6(int32_t, int32_t bufferLength, uint8_t *buffer)
{
    const char text[] = "changed";
    if (bufferLength >= int32_t(sizeof text))
        std::memcpy(buffer, text, sizeof text);
    return 0;
}
int32_t VELMORA6_CALL db_read_ex6(int16_t, uint8_t, int16_t, int32_t *amount, int32_t *bufferLength,
                                  uint8_t *buffer, int32_t *)
{
    for (int32_t i = 0; i < *amount && i < *bufferLength; ++i)
        buffer[i] = 0xEE;
    return 0;
}
// Hangs, as a library waiting for a controller that never answers.
int32_t VELMORA6_CALL as_zustand_ex6(uint8_t *)
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
}
