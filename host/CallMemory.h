// The memory that the host lends the library for one call: every buffer, record, text and
// variable behind a pointer lies in guarded memory of its own (check bytes, then trapping
// pages), so that a write beyond or before it is measured or stopped, a write into an input is
// seen, and a write after the call returned traps. Plain C++.
#pragma once

#include "EntryPoints.h"
#include "GuardedBytes.h"
#include "HostMessages.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CallMemory {
public:
    using Lent = std::array<k4::GuardedBytes *, k4::kMostParameters>;
    // Memory for more bytes is given back after its call rather than kept for the next.
    static constexpr std::uint32_t kMostKeptBytes = 64 * 1024;

    // For DecodeCall: the memory for a buffer or record of `bytes` bytes, lent to this call.
    std::uint8_t *placeBytes(const k4::EntryInfo &entry, std::size_t index, std::uint32_t bytes);
    // After DecodeCall: the variables behind pointers and the texts moved into memory of their
    // own, and a copy of each input's bytes taken to compare after the call.
    void placeRest(k4::host::HostCall &call);
    const Lent &lent() const { return m_lent; }

    // After the call: the first write outside what was offered, else the first into an input
    // (its tag left to the caller); none when every check holds.
    std::optional<k4::host::Overrun> check(const k4::host::HostCall &call) const;
    // After the answer is made: nothing of this call stays accessible; the next call takes the
    // other set, so that a write after this one returned traps during the next call too.
    void withdraw();

    // Whether `address` lies in memory that is lent to no call now; safe in a fault handler.
    static bool Withdrawn(const void *address);

private:
    std::uint8_t *take(const k4::EntryInfo &entry, std::size_t index, std::uint32_t bytes);

    using Set = std::array<std::array<std::unique_ptr<k4::GuardedBytes>, k4::kMostParameters>,
                           k4::kEntryCount>;
    std::array<Set, 2> m_sets;
    int m_turn = 0;
    Lent m_lent{};
    std::array<std::vector<std::uint8_t>, k4::kMostParameters> m_given;
};
