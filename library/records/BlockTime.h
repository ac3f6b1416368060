#pragma once

#include <cstddef>

namespace k4 {

// Where the block diagnosis leaves a block's time stamp in its buffer, one byte each; the year
// counts from 1900.
namespace BlockTime {
inline constexpr std::size_t kSecond = 4;
inline constexpr std::size_t kMinute = 8;
inline constexpr std::size_t kHour = 12;
inline constexpr std::size_t kDay = 16;
inline constexpr std::size_t kMonth = 20;
inline constexpr std::size_t kYear = 24;
inline constexpr int kYearBase = 1900;
} // namespace BlockTime

} // namespace k4
