#pragma once

#include "CallProfiles.h"
#include "EntryPoints.h"
#include "TraceLines.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// One call's arguments, held for the call: a variable for each scalar, the bytes of each text
// (ended by a zero byte) and of each buffer and record (as many as offered, and one more, so
// that the library's last byte is never the buffer's end, as in the dialogs).
class CallFrame final : public k4::CallValues {
public:
    // Every parameter at its default: what the dialogs pass (the entry's profile).
    explicit CallFrame(const k4::EntryInfo &entry);
    CallFrame(const CallFrame &) = delete;
    CallFrame &operator=(const CallFrame &) = delete;

    const k4::EntryInfo &entry() const { return m_entry; }

    void setScalar(std::size_t index, std::int64_t value);
    void setBytes(std::size_t index, std::vector<std::uint8_t> bytes); // texts without the zero

    // Sizes every buffer and record for the bytes its length offers. False, with `error` naming
    // the length, when that is more than the most the command line offers.
    bool prepare(QString &error);
    // Only after prepare(); the same until the frame changes.
    k4::Arguments arguments() const { return m_arguments.data(); }
    const k4::OfferedSizes &offered() const { return m_offered; }

    // The value of the scalar, and the bytes offered of the buffer or record, of this name:
    // what the texts of the results are made of. A name the entry lacks is a fault.
    std::int64_t scalar(std::string_view name) const override;
    std::span<const std::uint8_t> offeredBytes(std::string_view name) const override;
    // The whole buffer, the byte beyond the offered ones included.
    std::span<const std::uint8_t> heldBytes(std::string_view name) const override;

    // The most bytes a buffer or record may be offered from the command line.
    static constexpr std::int64_t kMostOffered = 1 << 20;

private:
    std::size_t indexOf(std::string_view name) const;

    const k4::EntryInfo &m_entry;
    // 8-byte slots: each scalar's address suits every width.
    std::array<std::int64_t, k4::kMostParameters> m_scalars{};
    std::array<std::vector<std::uint8_t>, k4::kMostParameters> m_bytes;
    std::array<void *, k4::kMostParameters> m_arguments{};
    k4::OfferedSizes m_offered{};
};
