#pragma once

#include "CommunicationLibrary.h"
#include "velmora6.h"

namespace k4 {

// The entry points of a library linked into this program (the simulated controller in its own
// tests and fuzzers), as the interface, so that a call made from the description's data reaches
// them.
class LinkedLibrary final : public CommunicationLibrary {
public:
    CallResult call(k4::Entry entry, k4::Arguments arguments) override
    {
        switch (entry) {
#define K4_ENTRY(name, success, ...)                                                               \
    case k4::Entry::name:                                                                          \
        return k4::CallTyped<K4_EACH(K4_TYPE, __VA_ARGS__)>(&::name, arguments);
#include "EntryPoints.def"
        }
        return {};
    }
};

} // namespace k4
