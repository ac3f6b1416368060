/*
 * Reads single records out of the statistics buffer by byte offset. A caller steps the offset by
 * the record size and asks StatRecordFollows before it shows the next one.
 */
#include "StatRecord.h"

#include "ByteText.h"

namespace k4 {

namespace {

bool Inside(std::span<const std::uint8_t> buffer, std::int64_t offset)
{
    return offset >= 0 && offset < std::int64_t(buffer.size());
}

} // namespace

std::uint16_t StatRecordBlockNumber(std::span<const std::uint8_t> buffer, std::int64_t offset)
{
    // Both bytes inside, written so that no offset overflows.
    if (offset < 0 || buffer.size() < 4 || offset > std::int64_t(buffer.size()) - 4)
        return 0;
    const auto at = std::size_t(offset);
    // The bytes 0 and 1 at offsets 2 and 3 give 1 * 256 + 0 = 256.
    return std::uint16_t(buffer[at + 3] * 256 + buffer[at + 2]);
}

QString StatRecordText(std::span<const std::uint8_t> buffer, std::int64_t offset)
{
    if (!Inside(buffer, offset))
        return {};
    return ByteListText(buffer.subspan(std::size_t(offset)), kStatRecordSize);
}

bool StatRecordFollows(std::span<const std::uint8_t> buffer, std::int64_t offset,
                       std::int32_t statSize)
{
    // A block number outside the buffer reads as 0, so this also ends the walk at the buffer's
    // end.
    return StatRecordBlockNumber(buffer, offset) != 0 && offset <= statSize;
}

} // namespace k4
