#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace k4 {

// The block statistics as the library leaves them: records of 96 bytes one after the other from
// the start of the buffer. Each routine takes the whole buffer and the offset of a record, and
// reads only inside the buffer, whatever offset it is given.

inline constexpr std::int32_t kStatRecordSize = 96;
// The bytes the statistics dialog offers at every read.
inline constexpr std::int32_t kStatBytesOffered = 2048;

// The record's block number: byte offset + 2 low, byte offset + 3 high, 0 to 65535. 0 when
// those bytes do not both lie inside the buffer.
std::uint16_t StatRecordBlockNumber(std::span<const std::uint8_t> buffer, std::int64_t offset);

// Byte list text of the record's 96 bytes, as far as they lie inside the buffer.
QString StatRecordText(std::span<const std::uint8_t> buffer, std::int64_t offset);

// Whether Next may show the record at offset: its whole block number is not 0 (a block of 256
// goes on) and the offset is at most statSize, the bytes that the reads offer.
bool StatRecordFollows(std::span<const std::uint8_t> buffer, std::int64_t offset,
                       std::int32_t statSize);

} // namespace k4
