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
#undef K4_ENTRY
};

enum class ParamKind : std::uint8_t { Value, InOut, Result, Text, Buffer, Record, Spare };
// Which way the bytes of a buffer or record go; scalars and texts are In.
enum class Direction : std::uint8_t { In, Out };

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

template <typename T> constexpr ParamInfo Scalar(ParamKind kind, std::string_view name)
{
    return {name, kind, sizeof(T), std::is_signed_v<T>, {}, Direction::In};
}

constexpr ParamInfo Bytes(ParamKind kind, std::string_view name, std::string_view length,
                          Direction direction)
{
    return {name, kind, 1, false, length, direction};
}

#define K4_INFO(kind, ...) K4_CAT(K4_INFO_, kind)(__VA_ARGS__)
#define K4_INFO_VALUE(type, name) Scalar<type>(ParamKind::Value, #name)
#define K4_INFO_INOUT(type, name) Scalar<type>(ParamKind::InOut, #name)
#define K4_INFO_RESULT(type, name) Scalar<type>(ParamKind::Result, #name)
#define K4_INFO_SPARE(name) Scalar<int32_t>(ParamKind::Spare, #name)
#define K4_INFO_TEXT(name) Bytes(ParamKind::Text, #name, {}, Direction::In)
#define K4_INFO_BUFFER(name, length, direction)                                                    \
    Bytes(ParamKind::Buffer, #name, #length, Direction::K4_CAT(K4_DIRECTION_, direction))
#define K4_INFO_RECORD(name, length, direction)                                                    \
    Bytes(ParamKind::Record, #name, #length, Direction::K4_CAT(K4_DIRECTION_, direction))
#define K4_DIRECTION_IN In
#define K4_DIRECTION_OUT Out

#define K4_ENTRY(name, success, ...)                                                               \
    inline constexpr ParamInfo name##_params[] = {K4_EACH(K4_INFO, __VA_ARGS__)};
#include "EntryPoints.def"
#undef K4_ENTRY

} // namespace detail

inline constexpr EntryInfo kEntries[] = {
#define K4_ENTRY(name, success, ...) {Entry::name, #name, detail::name##_params, success},
#include "EntryPoints.def"
#undef K4_ENTRY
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

// Every buffer's and record's length names a scalar parameter of its own entry.
constexpr bool LengthsResolve()
{
    for (const EntryInfo &entry : kEntries) {
        for (const ParamInfo &param : entry.params) {
            if (!param.isBytes())
                continue;
            const int index = entry.indexOf(param.length);
            if (index < 0 || !entry.params[std::size_t(index)].isScalar())
                return false;
        }
    }
    return true;
}
static_assert(LengthsResolve());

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
