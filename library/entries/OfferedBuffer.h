#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace k4 {

// A zero-filled byte buffer of which the library is offered one byte less than it holds, so
// that the library's last byte is never the buffer's end and a text in it always ends.
template <std::int32_t Offered>
struct OfferedBuffer : std::array<std::uint8_t, std::size_t(Offered) + 1> {
    static constexpr std::int32_t offered = Offered;
};

// The error text of one result code.
using ErrorTextBuffer = OfferedBuffer<256>;
// One data block or field read or write, and the data block directory.
using DataBuffer = OfferedBuffer<1024>;
// The whole diagnostic buffer.
using DiagnosticBuffer = OfferedBuffer<8191>;
// The time stamp of one block.
using BlockTimeBuffer = OfferedBuffer<256>;

} // namespace k4
