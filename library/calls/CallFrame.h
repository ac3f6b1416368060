#pragma once

#include "CallArguments.h"
#include "CallProfiles.h"
#include "EntryPoints.h"
#include "TraceLines.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One call's arguments, held for the call: each buffer and record with as many bytes as offered
// and one more, so that the library's last byte is never the buffer's end, as in the dialogs.
class CallFrame final : public k4::CallValues {
public:
    // Every parameter at its default: what the dialogs pass (the entry's profile).
    explicit CallFrame(const k4::EntryInfo &entry);
    CallFrame(const CallFrame &) = delete;
    CallFrame &operator=(const CallFrame &) = delete;

    const k4::EntryInfo &entry() const override { return m_call.entry(); }
    // A text parameter's bytes, without the zero.
    const std::string &text(std::size_t index) const { return m_call.text(index); }

    void setScalar(std::size_t index, std::int64_t value);
    void setBytes(std::size_t index, std::vector<std::uint8_t> bytes); // texts without the zero

    // Sizes every buffer and record for the bytes its length offers and keeps every value as
    // given. False, with `error` naming the length, when that is more than the most the command
    // line offers.
    bool prepare(QString &error);
    // Puts back every value as prepare() kept it: what the library wrote into an in/out
    // parameter or a buffer never becomes the next call's input (a repeat makes the call as
    // given each time).
    void restoreInputs();
    // Only after prepare(); the same until the frame changes.
    k4::Arguments arguments() const { return m_call.arguments(); }
    const k4::OfferedSizes &offered() const { return m_call.offeredSizes(); }

    // What the texts of the results are made of (k4::CallValues: by index, by k4::Params, or by
    // a name that the program reads).
    std::int64_t scalarAt(std::size_t index) const override { return m_call.scalar(index); }
    std::span<const std::uint8_t> offeredBytesAt(std::size_t index) const override;
    std::span<const std::uint8_t> heldBytesAt(std::size_t index) const override
    {
        return m_bytes[index];
    }

    // The most bytes a buffer or record may be offered from the command line.
    static constexpr std::int64_t kMostOffered = 1 << 20;

private:
    k4::CallArguments m_call;
    // Each buffer's and record's bytes.
    std::array<std::vector<std::uint8_t>, k4::kMostParameters> m_bytes;
    // The values as given, kept by prepare(): scalars, texts, and each buffer's bytes.
    std::array<std::int64_t, k4::kMostParameters> m_givenScalars{};
    std::array<std::string, k4::kMostParameters> m_givenTexts;
    std::array<std::vector<std::uint8_t>, k4::kMostParameters> m_givenBytes;
};
