#pragma once

#include "EntryPoints.h"

#include <algorithm>
#include <cstdint>

// A finished call as the plots hold it, four bytes for each of a million calls: its entry point
// in the top four bits, its duration in µs below them (at most 2^28 - 1, about 4.5 minutes).
static_assert(k4::kEntryCount <= 16, "an entry point takes four bits of a plotted call");
inline constexpr std::uint32_t kMostPlottedMicros = (1u << 28) - 1;

constexpr std::uint32_t PlottedCall(k4::Entry entry, std::int64_t micros)
{
    return std::uint32_t(entry) << 28 |
           std::uint32_t(std::clamp<std::int64_t>(micros, 0, kMostPlottedMicros));
}
constexpr std::uint32_t PlottedMicros(std::uint32_t call)
{
    return call & kMostPlottedMicros;
}
constexpr std::size_t PlottedEntry(std::uint32_t call)
{
    return call >> 28;
}
