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

// A call's values after it returned: what the texts of a result are made of, whoever holds the
// call (a dialog's variables, k4call's frame, a recorded trace).
class CallValues {
public:
    virtual ~CallValues() = default;
    virtual const EntryInfo &entry() const = 0;
    // By the parameter's place among its entry's parameters: the value of a scalar, the bytes
    // offered of a buffer or record, and the whole buffer, the byte beyond the offered ones
    // included.
    virtual std::int64_t scalarAt(std::size_t index) const = 0;
    virtual std::span<const std::uint8_t> offeredBytesAt(std::size_t index) const = 0;
    virtual std::span<const std::uint8_t> heldBytesAt(std::size_t index) const = 0;

    // A parameter that the code names, checked when compiled: `scalar(Params<E>::amount)`. The
    // values of another entry, or a parameter of another kind, are a fault.
    template <Entry E> std::int64_t scalar(Parameter<E> param) const
    {
        return scalarAt(placeOf(E, param.index, Held::Scalar));
    }
    template <Entry E> std::span<const std::uint8_t> offeredBytes(Parameter<E> param) const
    {
        return offeredBytesAt(placeOf(E, param.index, Held::Bytes));
    }
    template <Entry E> std::span<const std::uint8_t> heldBytes(Parameter<E> param) const
    {
        return heldBytesAt(placeOf(E, param.index, Held::Bytes));
    }

    // A parameter by a name that the program reads (from the description, a trace); a name that
    // the entry lacks is a fault.
    std::int64_t scalar(std::string_view name) const { return scalarAt(indexOf(name)); }
    std::span<const std::uint8_t> offeredBytes(std::string_view name) const
    {
        return offeredBytesAt(indexOf(name));
    }
    std::span<const std::uint8_t> heldBytes(std::string_view name) const
    {
        return heldBytesAt(indexOf(name));
    }

    // A name written in the code is looked up by the compiler, not at run time.
    template <std::size_t N> std::int64_t scalar(const char (&)[N]) const
    {
        return detail::NamedInCode<N, std::int64_t>();
    }
    template <std::size_t N> std::span<const std::uint8_t> offeredBytes(const char (&)[N]) const
    {
        return detail::NamedInCode<N, std::span<const std::uint8_t>>();
    }
    template <std::size_t N> std::span<const std::uint8_t> heldBytes(const char (&)[N]) const
    {
        return detail::NamedInCode<N, std::span<const std::uint8_t>>();
    }

private:
    enum class Held { Scalar, Bytes };

    std::size_t indexOf(std::string_view name) const;
    std::size_t placeOf(Entry entry, std::size_t index, Held held) const;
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
    // buffer or record before the call, when the operator gives none; a scalar by the parameter
    // that the code names, or by a name that the program reads.
    template <Entry E> std::int64_t defaultScalar(Parameter<E> param) const
    {
        return defaultScalar(E, param.index);
    }
    std::int64_t defaultScalar(std::string_view param) const;
    template <std::size_t N> std::int64_t defaultScalar(const char (&)[N]) const
    {
        return detail::NamedInCode<N, std::int64_t>();
    }
    std::vector<std::uint8_t> defaultBytes(const ParamInfo &param) const;

private:
    std::int64_t defaultScalar(Entry of, std::size_t index) const;
};

// Only the entries whose dialog shows more than the values read back, or offers a buffer of
// another size than the data dialogs' 1024 bytes; every other entry has the default profile.
// A row is K4_PROFILE(entry, the bytes its buffer offers, what a successful call shows): a
// template of the entry, so that the parameters the text reads are the entry's own, checked when
// compiled (CallProfiles.cpp makes each of them from this table).
#define K4_PROFILES(K4_PROFILE)                                                                    \
    K4_PROFILE(GetErrorMessage_ex6, ErrorTextBuffer::offered, ErrorText)                           \
    K4_PROFILE(db_read_ex6, DataBuffer::offered, DataBlock)                                        \
    K4_PROFILE(db_write_ex6, DataBuffer::offered, DataBlock)                                       \
    K4_PROFILE(field_read_ex6, DataBuffer::offered, Field)                                         \
    K4_PROFILE(field_write_ex6, DataBuffer::offered, Field)                                        \
    K4_PROFILE(as_info_ex6, DataBuffer::offered, OrderNumber)                                      \
    K4_PROFILE(db_buch_ex6, DataBuffer::offered, Directory)                                        \
    K4_PROFILE(read_diag_buf_ex6, DiagnosticBuffer::offered, Diagnostics)                          \
    K4_PROFILE(bst_read_diag_ex6, BlockTimeBuffer::offered, TimeStamp)                             \
    K4_PROFILE(bst_read_stat_ex6, kStatBytesOffered, Statistics)

namespace profiles {
template <Entry E> QStringList ErrorText(const CallValues &values);
template <Entry E> QStringList DataBlock(const CallValues &values);
template <Entry E> QStringList Field(const CallValues &values);
template <Entry E> QStringList OrderNumber(const CallValues &values);
template <Entry E> QStringList Directory(const CallValues &values);
template <Entry E> QStringList Diagnostics(const CallValues &values);
template <Entry E> QStringList TimeStamp(const CallValues &values);
template <Entry E> QStringList Statistics(const CallValues &values);

// Made once, in CallProfiles.cpp.
#define K4_PROFILE_TEXT(entry, offered, shown)                                                     \
    extern template QStringList shown<Entry::entry>(const CallValues &values);
K4_PROFILES(K4_PROFILE_TEXT)
#undef K4_PROFILE_TEXT

#define K4_PROFILE_ROW(entry, offered, shown) {Entry::entry, offered, shown<Entry::entry>},
inline constexpr CallProfile kProfiles[] = {K4_PROFILES(K4_PROFILE_ROW)};
#undef K4_PROFILE_ROW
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
