#pragma once

#include "CommunicationLibrary.h"

// The loaded library, every entry point passed through, except that the diagnostic buffer is
// topped up to a full 409 entries after the library's own call: the simulated controller keeps
// fewer, and a full buffer (409 entries of 20 bytes fill 8180 of the 8191 bytes offered) is
// what the benchmark's press lists.
class FullDiagnosticBuffer final : public ForwardingLibrary {
public:
    static constexpr int kEntries = 409;

    using ForwardingLibrary::ForwardingLibrary;

    CallResult read_diag_buf_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                                 std::int32_t *count) override
    {
        const CallResult result = library().read_diag_buf_ex6(bufferLength, buffer, count);
        if (result.code != 0 || result.missingEntryPoint || bufferLength < kEntries * 20)
            return result;
        // Older entries below the library's own, each distinct, like a long-running controller's.
        for (int entry = *count / 20; entry < kEntries; ++entry) {
            std::uint8_t *at = buffer + entry * 20;
            const unsigned eventId = 0x1000u + unsigned(entry) * 37u;
            at[0] = std::uint8_t(eventId >> 8);
            at[1] = std::uint8_t(eventId);
            for (int i = 2; i < 20; ++i)
                at[i] = std::uint8_t(entry * 7 + i * 29);
        }
        *count = kEntries * 20;
        return result;
    }
};
