#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace k4 {

// The 28 bytes that as_info_ex6 fills, laid out as the library sees them (4-byte alignment).
struct alignas(4) ControllerInfoRecord {
    // Passed as 0; the dialog never reads them.
    std::int32_t leadingField = 0;
    std::array<std::uint8_t, 2> leadingBytes{};
    // The order number: 20 characters of the library's 8-bit code page, not terminated.
    std::array<std::uint8_t, 20> mlfb{};
    std::array<std::uint8_t, 2> padding{};

    // The library takes the record by the address of its first byte.
    std::uint8_t *data();
    std::span<const std::uint8_t> bytes() const;
};

static_assert(sizeof(ControllerInfoRecord) == 28);
static_assert(alignof(ControllerInfoRecord) == 4);
static_assert(offsetof(ControllerInfoRecord, mlfb) == 6);
static_assert(offsetof(ControllerInfoRecord, padding) == 26);

// The order number as its box shows it: the 20 bytes from offset 6 of the record as characters,
// up to the first zero byte, blanks kept. Reads only inside the span it is given.
QString OrderNumberText(std::span<const std::uint8_t> record);

} // namespace k4
