#pragma once

#include "EntryPoints.h"
#include "OfferedBuffer.h"
#include "StatRecord.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace k4 {

// A call's values after it returned, by parameter name: what the texts of a result are made of,
// whoever holds the call (a dialog's variables, k4call's frame, a recorded trace).
class CallValues {
public:
    virtual ~CallValues() = default;
    // The value of the scalar of this name; a name the entry lacks is a fault.
    virtual std::int64_t scalar(std::string_view name) const = 0;
    // The bytes offered of the buffer or record of this name.
    virtual std::span<const std::uint8_t> offeredBytes(std::string_view name) const = 0;
    // The whole buffer, the byte beyond the offered ones included.
    virtual std::span<const std::uint8_t> heldBytes(std::string_view name) const = 0;
};

// How the tool calls one entry point, the same in every front end: what a caller passes where
// the operator gives nothing (what the dialogs pass), the bytes its buffer offers, the codes that
// count as success, and what a successful call shows.
struct CallProfile {
    Entry entry;
    // The bytes offered in its buffer, as its dialog offers them.
    std::int32_t bufferLength;
    // What a successful call shows besides the values read back (amount, count, state, value),
    // line by line, made by the records' own text routines; null when it shows nothing more.
    QStringList (*shown)(const CallValues &values);

    // The codes that count as success: 0, and the one further code of its description
    // (EntryPoints.def), or 0 again.
    constexpr std::array<std::int32_t, 2> successCodes() const
    {
        return {0, Info(entry).extraSuccess};
    }
    constexpr bool succeeded(std::int32_t code) const { return Info(entry).succeeded(code); }
    // What a caller passes for a scalar, and the bytes of a text (without its zero byte) or of a
    // buffer or record before the call, when the operator gives none.
    std::int64_t defaultScalar(std::string_view param) const;
    std::vector<std::uint8_t> defaultBytes(const ParamInfo &param) const;
};

namespace profiles {
QStringList ErrorText(const CallValues &values);
QStringList DataBlock(const CallValues &values);
QStringList Field(const CallValues &values);
QStringList OrderNumber(const CallValues &values);
QStringList Directory(const CallValues &values);
QStringList Diagnostics(const CallValues &values);
QStringList TimeStamp(const CallValues &values);
QStringList Statistics(const CallValues &values);

// Only the entries whose dialog shows more than the values read back, or offers a buffer of
// another size than the data dialogs' 1024 bytes; every other entry has the default profile.
inline constexpr CallProfile kProfiles[] = {
    {Entry::GetErrorMessage_ex6, ErrorTextBuffer::offered, ErrorText},
    {Entry::db_read_ex6, DataBuffer::offered, DataBlock},
    {Entry::db_write_ex6, DataBuffer::offered, DataBlock},
    {Entry::field_read_ex6, DataBuffer::offered, Field},
    {Entry::field_write_ex6, DataBuffer::offered, Field},
    {Entry::as_info_ex6, DataBuffer::offered, OrderNumber},
    {Entry::db_buch_ex6, DataBuffer::offered, Directory},
    {Entry::read_diag_buf_ex6, DiagnosticBuffer::offered, Diagnostics},
    {Entry::bst_read_diag_ex6, BlockTimeBuffer::offered, TimeStamp},
    {Entry::bst_read_stat_ex6, kStatBytesOffered, Statistics},
};
} // namespace profiles

constexpr CallProfile Profile(Entry entry)
{
    for (const CallProfile &profile : profiles::kProfiles) {
        if (profile.entry == entry)
            return profile;
    }
    return {entry, DataBuffer::offered, nullptr};
}

// The buffer that a caller offers to the entry: as many bytes as its profile says, and one more.
template <Entry E> using BufferOf = OfferedBuffer<Profile(E).bufferLength>;

} // namespace k4
