/*
 * Turns an entry code and a row of argument addresses back into an ordinary typed member call.
 * Dispatch picks the member function, CallWith deduces the parameter types from its pointer and
 * numbers them, and ArgumentAs converts the address at each number to its type.
 */
#include "UniformLibrary.h"

#include <type_traits>
#include <utility>

namespace {

template <typename T> T ArgumentAs(void *address)
{
    // A pointer parameter is the address itself; any other parameter is read from the address,
    // which must point to an object of exactly that type.
    if constexpr (std::is_pointer_v<T>)
        return static_cast<T>(address);
    else
        return *static_cast<T *>(address);
}

template <typename... A, std::size_t... I>
CallResult CallWith(CommunicationLibrary &library,
                    CallResult (CommunicationLibrary::*function)(A...), k4::Arguments arguments,
                    std::index_sequence<I...>)
{
    return (library.*function)(ArgumentAs<A>(arguments[I])...);
}

template <typename... A>
CallResult CallWith(CommunicationLibrary &library,
                    CallResult (CommunicationLibrary::*function)(A...), k4::Arguments arguments)
{
    return CallWith(library, function, arguments, std::index_sequence_for<A...>{});
}

} // namespace

CallResult Dispatch(CommunicationLibrary &library, k4::Entry entry, k4::Arguments arguments)
{
    switch (entry) {
#define K4_ENTRY(name, success, ...)                                                               \
    case k4::Entry::name:                                                                          \
        return CallWith(library, &CommunicationLibrary::name, arguments);
#include "EntryPoints.def"
    }
    // Reached only by a value that is none of the listed entries.
    return {};
}
