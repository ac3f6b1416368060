#pragma once

#include <QStringList>

#include <cstdint>
#include <span>

namespace k4 {

// The data block directory as list lines: the decimal block number (low byte first, 0 to 65535)
// of every whole 2-byte entry inside both the count that the library reported and the bytes it
// was offered. An odd count drops the half entry; a count of 0 or less gives no line.
QStringList DirectoryLines(std::span<const std::uint8_t> offered, std::int32_t count);

} // namespace k4
