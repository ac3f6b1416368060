// What the echoing stand-in library hands back for a call, from the description alone, so that
// the library and the test that checks it agree on every entry point: the code is a checksum of
// the inputs' bytes as the library received them, each OUT buffer and record gets those bytes,
// and each variable behind a pointer is left with the complement of its value.
#pragma once

#include "EntryPoints.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace echo {

// The entry's index, then each input in order: a scalar's `width` bytes (the value behind a
// pointer before the call), a text's bytes and its zero, the bytes offered to be read.
inline std::vector<std::uint8_t> InputBytes(const k4::EntryInfo &entry, k4::Arguments arguments)
{
    std::vector<std::uint8_t> bytes{std::uint8_t(entry.entry)};
    const k4::OfferedSizes offered = k4::OfferedBytesOf(entry, arguments);
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        const auto *from = static_cast<const std::uint8_t *>(arguments[i]);
        std::size_t count = 0;
        if (param.isScalar())
            count = param.width;
        else if (param.kind == k4::ParamKind::Text)
            count = std::strlen(reinterpret_cast<const char *>(from)) + 1;
        else if (param.isInput())
            count = std::size_t(offered[i]);
        bytes.insert(bytes.end(), from, from + count);
    }
    return bytes;
}

// FNV-1a: any byte out of place changes it.
inline std::int32_t Checksum(const std::vector<std::uint8_t> &bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t byte : bytes)
        hash = (hash ^ byte) * 16777619u;
    return std::int32_t(hash);
}

// The library's side of the call.
inline std::int32_t Echo(const k4::EntryInfo &entry, k4::Arguments arguments)
{
    const std::vector<std::uint8_t> bytes = InputBytes(entry, arguments);
    const k4::OfferedSizes offered = k4::OfferedBytesOf(entry, arguments);
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (param.isBytes() && param.direction == k4::Direction::Out)
            std::memcpy(arguments[i], bytes.data(),
                        std::min(bytes.size(), std::size_t(offered[i])));
        else if (param.isScalar() && param.kind != k4::ParamKind::Value)
            k4::WriteScalar(param, arguments[i], ~k4::ReadScalar(param, arguments[i]));
    }
    return Checksum(bytes);
}

} // namespace echo
