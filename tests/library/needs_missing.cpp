// A stand-in of the library that needs another one (missing_dependency.cpp) which the loader
// cannot find.
#include "velmora6.h"

extern "C" int K4DependencyAnswer();

extern "C" {
int32_t VELMORA6_CALL UnloadConnection_ex6(int16_t)
{
    return K4DependencyAnswer();
}
}
