#pragma once

#include "EntryPointMacros.h"

#include <cstdint>
#include <stdint.h>
#include <string>

// What one call of an entry point gave back. When the loaded library lacks the entry point,
// no call was made and missingEntryPoint names it. When the call did not complete (the
// library's process ended, or it wrote beyond what was offered), notCompleted says so in
// words for the operator, and neither the code nor any output holds a result.
struct CallResult {
    CallResult(std::int32_t code = 0, const char *missingEntryPoint = nullptr)
        : code(code)
        , missingEntryPoint(missingEntryPoint)
    {
    }

    std::int32_t code = 0;
    const char *missingEntryPoint = nullptr;
    std::string notCompleted;
};

// The library's entry points (EntryPoints.def), the only way a dialog reaches the
// controller. The run-time binding implements it for the real library, the tests' scripted fake
// for its recordings. Widths and argument order are the C entry points' own; buffers are passed
// by their first byte.
class CommunicationLibrary {
public:
    virtual ~CommunicationLibrary() = default;

#define K4_ENTRY(name, success, ...) virtual CallResult name(K4_EACH(K4_DECLARE, __VA_ARGS__)) = 0;
#include "EntryPoints.def"
};

// Passes every call on to another library; a wrapper overrides only the calls it changes.
class ForwardingLibrary : public CommunicationLibrary {
public:
    explicit ForwardingLibrary(CommunicationLibrary &library)
        : m_library(library)
    {
    }

#define K4_ENTRY(name, success, ...)                                                               \
    CallResult name(K4_EACH(K4_DECLARE, __VA_ARGS__)) override                                     \
    {                                                                                              \
        return m_library.name(K4_EACH(K4_NAME, __VA_ARGS__));                                      \
    }
#include "EntryPoints.def"

protected:
    CommunicationLibrary &library() const
    {
        return m_library;
    }

private:
    CommunicationLibrary &m_library;
};
