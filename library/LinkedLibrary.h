#pragma once

#include "CommunicationLibrary.h"
#include "velmora6.h"

// The entry points of a library linked into this program (the simulated controller in its own
// tests and fuzzers), as the interface, so that a call made from the description's data reaches
// them through Dispatch.
class LinkedLibrary final : public CommunicationLibrary {
public:
#define K4_ENTRY(name, success, ...)                                                               \
    CallResult name(K4_EACH(K4_DECLARE, __VA_ARGS__)) override                                     \
    {                                                                                              \
        return {::name(K4_EACH(K4_NAME, __VA_ARGS__)), nullptr};                                   \
    }
#include "EntryPoints.def"
};
