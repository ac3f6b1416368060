// Stands in for the library with every entry point of the description, each handing back what
// it was given (EchoedCall.h), so that a test sees every argument arrive in its place whatever
// names the entry points are exported by.
#include "velmora6.h"

#include "EchoedCall.h"

extern "C" {
#define K4_ENTRY(name, success, ...)                                                               \
    VELMORA6_API int32_t VELMORA6_CALL name(K4_EACH(K4_DECLARE, __VA_ARGS__))                      \
    {                                                                                              \
        void *const arguments[] = {K4_EACH(K4_ADDRESS, __VA_ARGS__)};                              \
        return echo::Echo(k4::Info(k4::Entry::name), arguments);                                   \
    }
#include "EntryPoints.def"
}
