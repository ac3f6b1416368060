// The communication library's C entry points, shared by the run-time binding and the
// simulated controller so that both agree on every width and on the calling convention.
#pragma once

#include "EntryPointMacros.h"

#include <stdint.h>

#if defined(_WIN32)
#define VELMORA6_CALL __stdcall
#if defined(VELMORA6_BUILDING) && defined(VELMORA6_EXPORTED_BY_DEFINITION)
// Built with a module definition that alone names what leaves the DLL, and by which names.
#define VELMORA6_API
#elif defined(VELMORA6_BUILDING)
#define VELMORA6_API __declspec(dllexport)
#else
#define VELMORA6_API __declspec(dllimport)
#endif
#else
#define VELMORA6_CALL
#define VELMORA6_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define K4_ENTRY(name, success, ...)                                                               \
    VELMORA6_API int32_t VELMORA6_CALL name(K4_EACH(K4_DECLARE, __VA_ARGS__));
#include "EntryPoints.def"

#ifdef __cplusplus
}
#endif
