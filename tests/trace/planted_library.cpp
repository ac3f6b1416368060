// A library planted in a working directory: its constructor leaves a mark there, so that a
// test sees whether it ever ran, before any refusal could come.
#include "velmora6.h"

#include <cstdio>

namespace {

__attribute__((constructor)) void LeaveMark()
{
    if (std::FILE *mark = std::fopen("planted-library-ran", "w"))
        std::fclose(mark);
}

} // namespace

extern "C" {
int32_t VELMORA6_CALL GetErrorMessage_ex6(int32_t, int32_t, uint8_t *)
{
    return 0;
}
}
