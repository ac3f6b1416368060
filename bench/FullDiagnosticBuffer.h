#pragma once

#include "CommunicationLibrary.h"

// The loaded library, every entry point passed through, except that the diagnostic buffer is
// topped up to a full 409 entries after the library's own call: the simulated controller keeps
// fewer, and a full buffer (409 entries of 20 bytes fill 8180 of the 8191 bytes offered) is
// what the benchmark's press lists.
class FullDiagnosticBuffer final : public k4::ForwardingLibrary {
public:
    static constexpr int kEntries = 409;

    using k4::ForwardingLibrary::ForwardingLibrary;

    k4::CallResult call(k4::Entry entry, k4::Arguments arguments) override
    {
        const k4::CallResult result = library().call(entry, arguments);
        if (entry != k4::Entry::read_diag_buf_ex6 || !result.returned() || result.code() != 0)
            return result;
        using P = k4::Params<k4::Entry::read_diag_buf_ex6>;
        const std::int32_t bufferLength =
            *static_cast<std::int32_t *>(arguments[P::bufferLength.index]);
        auto *const buffer = static_cast<std::uint8_t *>(arguments[P::buffer.index]);
        auto *const count = static_cast<std::int32_t *>(arguments[P::count.index]);
        if (bufferLength < kEntries * 20)
            return result;
        // Older entries below the library's own, each distinct, like a long-running controller's.
        for (int slot = *count / 20; slot < kEntries; ++slot) {
            std::uint8_t *at = buffer + slot * 20;
            const unsigned eventId = 0x1000u + unsigned(slot) * 37u;
            at[0] = std::uint8_t(eventId >> 8);
            at[1] = std::uint8_t(eventId);
            for (int i = 2; i < 20; ++i)
                at[i] = std::uint8_t(slot * 7 + i * 29);
        }
        *count = kEntries * 20;
        return result;
    }
};
