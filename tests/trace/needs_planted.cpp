// A library that needs the planted one (planted_library.cpp) by its name, which the loader looks
// up on the library search path.
#include "velmora6.h"

extern "C" {
int32_t VELMORA6_CALL UnloadConnection_ex6(int16_t connection)
{
    return GetErrorMessage_ex6(connection, 0, nullptr);
}
}
