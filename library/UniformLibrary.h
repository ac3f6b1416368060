#pragma once

#include "CommunicationLibrary.h"
#include "EntryPoints.h"

// An implementation of the interface that takes every call in one place, as the description's
// data: the scripted fake, the call trace and the host client need no code per entry point.
class UniformLibrary : public CommunicationLibrary {
public:
#define K4_ENTRY(name, success, ...)                                                               \
    CallResult name(K4_EACH(K4_DECLARE, __VA_ARGS__)) final                                        \
    {                                                                                              \
        void *const arguments[] = {K4_EACH(K4_ADDRESS, __VA_ARGS__)};                              \
        return call(k4::Entry::name, arguments);                                                   \
    }
#include "EntryPoints.def"

protected:
    virtual CallResult call(k4::Entry entry, k4::Arguments arguments) = 0;
};

// Makes the call that `arguments` describe through `library`'s own function for the entry.
CallResult Dispatch(CommunicationLibrary &library, k4::Entry entry, k4::Arguments arguments);
