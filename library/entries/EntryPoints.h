// The description of the entry points (EntryPoints.def) as data, for everything that handles
// calls without knowing the entry: the fake's recording, the call trace, the command line, the
// messages to the library host. Plain C++, no Qt.
#pragma once

#include "EntryPointMacros.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdint.h>
#include <string_view>
#include <type_traits>

namespace k4 {

// The result codes that the tool counts as success besides 0, each for one entry point.
// Closing a connection that is not open: it is closed all the same.
inline constexpr std::int32_t kConnectionNotOpen = 28720;
// The order number: delivered, the rest of the controller's record is not.
inline constexpr std::int32_t kOrderNumberOnly = 28801;
// A block's time stamp: delivered, and the block was changed since the controller started.
inline constexpr std::int32_t kBlockChanged = 28774;

enum class Entry : std::uint8_t {
#define K4_ENTRY(name, success, ...) name,
#include "EntryPoints.def"
};

struct ParamInfo {
    std::string_view name;
    ParamKind kind;
    // Bytes of the value (of one element for buffers, records and texts) and its sign.
    std::uint8_t width;
    bool isSigned;
    // Buffers and records: the parameter that holds the number of bytes offered.
    std::string_view length;
    Direction direction;

    // Passed by value or through a pointer to one variable of `width` bytes.
    constexpr bool isScalar() const
    {
        return kind == ParamKind::Value || kind == ParamKind::InOut || kind == ParamKind::Result ||
               kind == ParamKind::Spare;
    }
    constexpr bool isBytes() const
    {
        return kind == ParamKind::Buffer || kind == ParamKind::Record;
    }
    // The caller hands it in: every scalar (the value behind a pointer before the call), every
    // text, and the bytes the library reads.
    constexpr bool isInput() const { return !(isBytes() && direction == Direction::Out); }
    // The library may change it: a variable behind a pointer, or bytes it fills.
    constexpr bool isOutput() const
    {
        return kind == ParamKind::InOut || kind == ParamKind::Result || kind == ParamKind::Spare ||
               (isBytes() && direction == Direction::Out);
    }
};

struct EntryInfo {
    Entry entry;
    std::string_view name;
    std::span<const ParamInfo> params;
    // The one further result code that the tool counts as success, 0 when there is none.
    std::int32_t extraSuccess;

    constexpr bool succeeded(std::int32_t code) const
    {
        return code == 0 || (extraSuccess != 0 && code == extraSuccess);
    }
    // The index of the parameter with this name, -1 when there is none.
    constexpr int indexOf(std::string_view param) const
    {
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (params[i].name == param)
                return int(i);
        }
        return -1;
    }
};

// One call's arguments, one element per parameter in order: for a scalar the address of its
// value (of the by-value copy, or the pointer that is passed), for a buffer or record its
// first byte, for a text its first character.
using Arguments = void *const *;

namespace detail {

template <ParamKind K, typename T>
constexpr ParamInfo Param(std::string_view name, std::string_view length = {},
                          Direction direction = Direction::In)
{
    constexpr bool scalar = K == ParamKind::Value || K == ParamKind::InOut ||
                            K == ParamKind::Result || K == ParamKind::Spare;
    return {name, K, std::uint8_t(sizeof(T)), scalar && std::is_signed_v<T>, length, direction};
}

#define K4_INFO(kind, type, name, ...)                                                             \
    Param<K4_KIND(kind), type>(#name __VA_OPT__(, K4_INFO_BYTES(__VA_ARGS__)))
#define K4_INFO_BYTES(length, direction) #length, K4_DIRECTION(direction)

#define K4_ENTRY(name, success, ...)                                                               \
    inline constexpr ParamInfo name##_params[] = {K4_EACH(K4_INFO, __VA_ARGS__)};
#include "EntryPoints.def"

// What every entry's parameters must be, each check on its own so that the message says which
// rule the entry breaks.
constexpr bool ShapesFit(std::span<const ParamInfo> params)
{
    for (const ParamInfo &param : params) {
        const bool isBytes = param.kind == ParamKind::Buffer || param.kind == ParamKind::Record;
        if (isBytes != !param.length.empty())
            return false;
        if ((isBytes || param.kind == ParamKind::Text) && param.width != 1)
            return false;
        if (param.kind == ParamKind::Spare && (param.width != 4 || !param.isSigned))
            return false;
    }
    return true;
}

// Every buffer's and record's length names a scalar parameter of its own entry.
constexpr bool LengthsResolve(std::span<const ParamInfo> params)
{
    for (const ParamInfo &param : params) {
        if (!param.isBytes())
            continue;
        bool resolved = false;
        for (const ParamInfo &length : params)
            resolved = resolved || (length.name == param.length && length.isScalar());
        if (!resolved)
            return false;
    }
    return true;
}

constexpr bool NamesDiffer(std::span<const ParamInfo> params)
{
    for (std::size_t i = 0; i < params.size(); ++i) {
        for (std::size_t j = i + 1; j < params.size(); ++j) {
            if (params[i].name == params[j].name)
                return false;
        }
    }
    return true;
}

// A name as a template argument, so that the compiler names the entry and the parameter that a
// check refuses.
template <std::size_t N> struct Name {
    char text[N]{};
    constexpr Name(const char (&spelled)[N]) { std::copy_n(spelled, N, text); }
};

// What a scalar may be: the trace, the command line and the host's messages carry every scalar
// in 8 bytes as a signed number, read back in its width; a wider or non-integral type would not
// come back as it went.
template <Name parameter, ParamKind K, typename T> struct Scalar {
    static constexpr bool isScalar = K == ParamKind::Value || K == ParamKind::InOut ||
                                     K == ParamKind::Result || K == ParamKind::Spare;
    static constexpr bool fits =
        !isScalar || (std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                      (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
};
template <Name entry, typename P> constexpr bool ScalarFits()
{
    static_assert(P::fits, "a scalar parameter (VALUE, INOUT, RESULT, SPARE) is an integral type "
                           "of 1, 2 or 4 bytes; the entry and the parameter are named in the "
                           "instantiation of ScalarFits above");
    return P::fits;
}
template <Name entry, typename... Params> constexpr bool ScalarsFit()
{
    return (ScalarFits<entry, Params>() && ...);
}
#define K4_SCALAR(kind, type, name, ...) Scalar<#name, K4_KIND(kind), type>

// The checks of one entry, also for a test that holds a wrong entry to them.
#define K4_CHECK_ENTRY(name, success, ...)                                                         \
    static_assert(K4_COUNT(__VA_ARGS__) != 0,                                                      \
                  #name ": more parameters than K4_EACH in EntryPointMacros.h has room for");      \
    static_assert(ShapesFit(name##_params),                                                        \
                  #name ": a BUFFER or RECORD (and only they) gives a length and a direction; "    \
                        "a TEXT is of char, a BUFFER or RECORD of uint8_t, a SPARE of int32_t");   \
    static_assert(LengthsResolve(name##_params),                                                   \
                  #name ": a buffer's or record's length is no scalar parameter of its entry");    \
    static_assert(NamesDiffer(name##_params), #name ": two parameters have one name");             \
    static_assert(ScalarsFit<#name, K4_EACH(K4_SCALAR, __VA_ARGS__)>());
#define K4_ENTRY(name, success, ...) K4_CHECK_ENTRY(name, success, __VA_ARGS__)
#include "EntryPoints.def"

} // namespace detail

inline constexpr EntryInfo kEntries[] = {
#define K4_ENTRY(name, success, ...) {Entry::name, #name, detail::name##_params, success},
#include "EntryPoints.def"
};
inline constexpr std::size_t kEntryCount = std::size(kEntries);

constexpr const EntryInfo &Info(Entry entry)
{
    return kEntries[std::size_t(entry)];
}

// The entry point of this name, null when the library has none.
constexpr const EntryInfo *FindEntry(std::string_view name)
{
    for (const EntryInfo &entry : kEntries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// A parameter of the entry point E, by its place among the entry's parameters.
template <Entry E> struct Parameter {
    std::uint8_t index;

    constexpr const ParamInfo &info() const { return Info(E).params[index]; }
};

// Every entry's parameters as compile-time places, expanded from the description:
// `k4::Params<k4::Entry::db_read_ex6>::amount`. Code that reads a parameter it knows names it so,
// and a name that the entry lacks, misspelt or removed, does not compile ("'amount' is not a
// member of 'k4::Params<k4::Entry::as_zustand_ex6>'").
template <Entry E> struct Params;

#define K4_PLACE(kind, type, name, ...) name = {std::uint8_t(Place::name)}
#define K4_ENTRY(name, success, ...)                                                               \
    template <> struct Params<Entry::name> {                                                       \
        enum class Place : std::uint8_t { K4_EACH(K4_NAME, __VA_ARGS__) };                         \
        static constexpr Parameter<Entry::name> K4_EACH(K4_PLACE, __VA_ARGS__);                    \
    };
#include "EntryPoints.def"
#undef K4_PLACE

namespace detail {
constexpr bool SomeEntryHas(std::string_view parameter)
{
    for (const EntryInfo &entry : kEntries) {
        if (entry.indexOf(parameter) >= 0)
            return true;
    }
    return false;
}
template <Name parameter> consteval std::string_view NameOfSome()
{
    constexpr std::string_view name(parameter.text, sizeof parameter.text - 1);
    static_assert(SomeEntryHas(name), "no entry point has a parameter of the name above");
    return name;
}

// What a lookup by a name written in the code makes instead: an error when compiled.
template <std::size_t N, typename T> constexpr T NamedInCode()
{
    static_assert(N == 0,
                  "a parameter that the code names is k4::Params<k4::Entry::ENTRY>::NAME, "
                  "or k4::kParameterName<\"NAME\"> for a rule over every entry that has it");
    return T{};
}
} // namespace detail

// A parameter's name written in the code for a rule over every entry that has a parameter of
// that name (a default, what a shown text counts): `k4::kParameterName<"bufferLength">`. A name
// that no entry has does not compile.
template <detail::Name parameter>
inline constexpr std::string_view kParameterName = detail::NameOfSome<parameter>();

constexpr std::size_t MostParameters()
{
    std::size_t most = 0;
    for (const EntryInfo &entry : kEntries)
        most = std::max(most, entry.params.size());
    return most;
}
// The parameters of the entry point that has the most: room for any call's arguments.
inline constexpr std::size_t kMostParameters = MostParameters();

// The scalar of `param`'s width and sign at `address`.
std::int64_t ReadScalar(const ParamInfo &param, const void *address);
void WriteScalar(const ParamInfo &param, void *address, std::int64_t value);
// Whether `value` lies in the range of `param`'s width and sign.
bool FitsScalar(const ParamInfo &param, std::int64_t value);

// The number of bytes offered for the buffer or record at `index` (its length parameter's value
// before the call), never negative.
std::int64_t OfferedBytes(const EntryInfo &entry, std::size_t index, Arguments arguments);

// The bytes offered for each buffer and record of a call (0 for other parameters), taken before
// the call: the library may change a length that it is given by its address.
using OfferedSizes = std::array<std::int64_t, kMostParameters>;
OfferedSizes OfferedBytesOf(const EntryInfo &entry, Arguments arguments);

} // namespace k4
