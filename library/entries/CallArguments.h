// One call's arguments for any entry point, laid out from the description alone: an 8-byte slot
// for each scalar, each text's bytes with their zero byte, the argument array that the call is
// made with, and the bytes offered for each buffer and record. Where a buffer's or record's bytes
// live is the holder's user's to choose (guarded memory, a byte more than offered, ...): it
// places them. Plain C++.
#pragma once

#include "EntryPoints.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace k4 {

class CallArguments {
public:
    // No entry yet: start() names it.
    CallArguments() = default;
    explicit CallArguments(const EntryInfo &entry) { start(entry); }
    CallArguments(const CallArguments &) = delete;
    CallArguments &operator=(const CallArguments &) = delete;

    // A call of `entry` with every scalar 0 and passed, every text empty, and nothing placed.
    void start(const EntryInfo &entry);
    const EntryInfo &entry() const { return *m_entry; }

    // A scalar's value, read and written at its parameter's width and sign.
    std::int64_t scalar(std::size_t index) const;
    void setScalar(std::size_t index, std::int64_t value);
    // The scalar's slot: its address suits every width.
    void *slot(std::size_t index) { return &m_slots[index]; }
    const void *slot(std::size_t index) const { return &m_slots[index]; }
    // Passes the scalar's slot, or a null pointer instead (its value is kept).
    void passScalar(std::size_t index, bool passed);

    // A text held here, passed with a zero byte after it, or a null pointer instead.
    void setText(std::size_t index, std::string_view text, bool passed = true);
    const std::string &text(std::size_t index) const { return m_texts[index]; }

    // The first byte of a buffer or record, which the caller keeps; null passes none.
    void place(std::size_t index, void *bytes) { m_arguments[index] = bytes; }

    // The bytes offered for each buffer and record, taken from the lengths in their slots (never
    // negative), before the call: the library may change a length that it is given by address.
    void takeOffered();
    std::int64_t offered(std::size_t index) const { return m_offered[index]; }
    const OfferedSizes &offeredSizes() const { return m_offered; }

    Arguments arguments() const { return m_arguments.data(); }
    void *argument(std::size_t index) const { return m_arguments[index]; }

private:
    const EntryInfo *m_entry = nullptr;
    std::array<std::int64_t, kMostParameters> m_slots{};
    std::array<std::string, kMostParameters> m_texts;
    std::array<void *, kMostParameters> m_arguments{};
    OfferedSizes m_offered{};
};

} // namespace k4
