#pragma once

#include "CallCause.h"
#include "EntryPoints.h"

#include <cstdint>
#include <optional>
#include <stdint.h>
#include <string>
#include <type_traits>
#include <utility>

namespace k4 {

// What one call of an entry point gave back, in one of three states: the library returned a
// code; the loaded library lacks the entry point, so no call was made; or the call did not
// complete (the library's process ended, or it wrote beyond what was offered), and neither a
// code nor any output holds a result, but its cause does. CallResultText (ResultReporting.h)
// says which in words.
class CallResult {
public:
    enum class State : std::uint8_t { Returned, Missing, NotCompleted };

    // The library returned `code`.
    CallResult(std::int32_t code = 0)
        : m_code(code)
    {
    }
    // `entryPoint` is a name that outlives the result (the description's own).
    static CallResult missing(const char *entryPoint)
    {
        CallResult result;
        result.m_state = State::Missing;
        result.m_missingEntryPoint = entryPoint;
        return result;
    }
    // `reason` is the operator's text; a result without a cause is one read from a trace of
    // an older version, or made by a test.
    static CallResult notCompleted(std::string reason,
                                   std::optional<CallCause> cause = std::nullopt)
    {
        CallResult result;
        result.m_state = State::NotCompleted;
        result.m_reason = std::move(reason);
        result.m_cause = std::move(cause);
        return result;
    }

    State state() const { return m_state; }
    bool returned() const { return m_state == State::Returned; }
    // The code the library returned; 0 in the other states.
    std::int32_t code() const { return m_code; }
    // The entry point the library lacks; null in the other states.
    const char *missingEntryPoint() const { return m_missingEntryPoint; }
    // Why the call did not complete; empty in the other states.
    const std::string &reason() const { return m_reason; }
    // Why, as fields; none in the other states.
    const std::optional<CallCause> &cause() const { return m_cause; }

private:
    State m_state = State::Returned;
    std::int32_t m_code = 0;
    const char *m_missingEntryPoint = nullptr;
    std::string m_reason;
    std::optional<CallCause> m_cause;
};

// The library's entry points (EntryPoints.def), the only way a dialog reaches the controller.
// An implementation takes every call in one place, as the description's data: call() is the one
// function it overrides. The named functions are the typed facade over it, with the C entry
// points' widths and argument order; buffers are passed by their first byte.
class CommunicationLibrary {
public:
    virtual ~CommunicationLibrary() = default;

    virtual CallResult call(k4::Entry entry, k4::Arguments arguments) = 0;

#define K4_ENTRY(name, success, ...)                                                               \
    CallResult name(K4_EACH(K4_DECLARE, __VA_ARGS__))                                              \
    {                                                                                              \
        void *const arguments[] = {K4_EACH(K4_ADDRESS, __VA_ARGS__)};                              \
        return call(k4::Entry::name, arguments);                                                   \
    }
#include "EntryPoints.def"
};

// Passes every call on to another library; a wrapper overrides call() and looks at the entries
// it changes.
class ForwardingLibrary : public CommunicationLibrary {
public:
    explicit ForwardingLibrary(CommunicationLibrary &library)
        : m_library(library)
    {
    }

    CallResult call(k4::Entry entry, k4::Arguments arguments) override
    {
        return m_library.call(entry, arguments);
    }

protected:
    CommunicationLibrary &library() const { return m_library; }

private:
    CommunicationLibrary &m_library;
};

namespace detail {

template <typename T> T ArgumentAs(void *address)
{
    if constexpr (std::is_pointer_v<T>)
        return static_cast<T>(address);
    else
        return *static_cast<T *>(address);
}

template <typename... A, typename F, std::size_t... I>
auto CallTyped(F function, Arguments arguments, std::index_sequence<I...>)
{
    return function(ArgumentAs<A>(arguments[I])...);
}

} // namespace detail

// Calls the typed `function` (a C entry point, in whatever calling convention it has) with
// `arguments` taken as the parameter types A.
template <typename... A, typename F> auto CallTyped(F function, Arguments arguments)
{
    return detail::CallTyped<A...>(function, arguments, std::index_sequence_for<A...>{});
}

} // namespace k4
