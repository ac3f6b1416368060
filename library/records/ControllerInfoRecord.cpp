/*
 * Exposes the record as raw bytes, writable for the library and read-only for display, and cuts
 * the order number out of any such bytes, even a truncated record.
 */
#include "ControllerInfoRecord.h"

#include "ByteText.h"

#include <algorithm>
#include <type_traits>

namespace k4 {

// Its bytes are read as the object's own representation, which needs a plain layout.
static_assert(std::is_standard_layout_v<ControllerInfoRecord>);
static_assert(std::is_trivially_copyable_v<ControllerInfoRecord>);

std::uint8_t *ControllerInfoRecord::data()
{
    return reinterpret_cast<std::uint8_t *>(this);
}

std::span<const std::uint8_t> ControllerInfoRecord::bytes() const
{
    return {reinterpret_cast<const std::uint8_t *>(this), sizeof(ControllerInfoRecord)};
}

QString OrderNumberText(std::span<const std::uint8_t> record)
{
    constexpr std::size_t offset = offsetof(ControllerInfoRecord, mlfb);
    constexpr std::size_t length = std::tuple_size_v<decltype(ControllerInfoRecord::mlfb)>;
    // Must come before the subtraction below, which is unsigned and would wrap around for a record
    // shorter than 6 bytes.
    if (record.size() <= offset)
        return {};
    // A record of 16 bytes leaves min(20, 16 - 6) = 10 bytes to show.
    const auto mlfb = record.subspan(offset, std::min(length, record.size() - offset));
    return TextBeforeFirstZero(BufferToText(mlfb, std::int32_t(length) - 1));
}

} // namespace k4
