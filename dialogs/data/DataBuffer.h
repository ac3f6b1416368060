#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The buffer of one data block or field read or write. The library is told of one byte less
// than it holds, so that the last byte is never handed over.
inline constexpr std::size_t kDataBufferSize = 1025;
inline constexpr std::int32_t kOfferedBytes = 1024;
using DataBuffer = std::array<std::uint8_t, kDataBufferSize>;

// What the write dialogs write: byte i holds i for i = 0 to 255, every further byte 0.
DataBuffer TestPattern();
