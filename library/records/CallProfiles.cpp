#include "CallProfiles.h"

#include "BlockTime.h"
#include "ByteText.h"
#include "ConnectionRecord.h"
#include "ControllerInfoRecord.h"
#include "DataTypes.h"
#include "DiagnosticLines.h"
#include "DirectoryLines.h"
#include "FieldTypes.h"
#include "NumberText.h"
#include "TestPattern.h"

#include <QtGlobal>

namespace k4 {

namespace {

QStringList OneLine(const QString &line)
{
    return line.isEmpty() ? QStringList() : QStringList{line};
}

// Parameters whose default is the same in every entry that has them; every other scalar is 0,
// as the dialogs' boxes start.
struct Default {
    std::string_view name;
    std::int64_t value;
};
constexpr Default kScalars[] = {
    {kParameterName<"recordLength">, kConnectionRecordLength},
    {kParameterName<"recordSize">, std::int64_t(sizeof(ControllerInfoRecord))},
    {kParameterName<"one">, 1},
};

} // namespace

std::size_t CallValues::indexOf(std::string_view name) const
{
    const int index = entry().indexOf(name);
    if (index < 0)
        qFatal("%s has no parameter %.*s", entry().name.data(), int(name.size()), name.data());
    return std::size_t(index);
}

std::size_t CallValues::placeOf(Entry of, std::size_t index, Held held) const
{
    const ParamInfo &param = Info(of).params[index];
    if (entry().entry != of)
        qFatal("the values of %s read as those of %s", entry().name.data(), Info(of).name.data());
    if (held == Held::Scalar ? !param.isScalar() : !param.isBytes())
        qFatal("%s: %.*s read as a %s", Info(of).name.data(), int(param.name.size()),
               param.name.data(), held == Held::Scalar ? "scalar" : "buffer or record");
    return index;
}

std::int64_t CallProfile::defaultScalar(Entry of, std::size_t index) const
{
    if (of != entry)
        qFatal("a default of %s asked of the profile of %s", Info(of).name.data(),
               Info(entry).name.data());
    return defaultScalar(Info(of).params[index].name);
}

std::int64_t CallProfile::defaultScalar(std::string_view param) const
{
    // The buffers differ in size from entry to entry, as the dialogs offer them.
    if (param == kParameterName<"bufferLength">)
        return bufferLength;
    // The data block dialogs start with the first type of their list, BYTE.
    if (param == kParameterName<"dataTypeCode">)
        return DataTypeCodeOf(DataTypeNames().first()).value_or(0);
    for (const Default &known : kScalars) {
        if (known.name == param)
            return known.value;
    }
    return 0;
}

std::vector<std::uint8_t> CallProfile::defaultBytes(const ParamInfo &param) const
{
    if (param.kind == ParamKind::Text && param.name == kParameterName<"accessPointName">) {
        const std::string_view name = kAccessPointName;
        return {name.begin(), name.end()};
    }
    if (param.direction != Direction::In || param.kind == ParamKind::Text)
        return {};
    if (param.kind == ParamKind::Record) {
        // The connection dialog's record as it starts: station 0, slot 0, rack 0.
        ConnectionRecord record;
        record.addressKind = 1;
        return {record.data(), record.data() + sizeof record};
    }
    const DataBuffer pattern = TestPattern();
    return {pattern.begin(), pattern.end()};
}

namespace profiles {

template <Entry E> QStringList ErrorText(const CallValues &values)
{
    using P = Params<E>;
    return OneLine(TextBeforeFirstZero(BufferToText(values.heldBytes(P::buffer), 200)));
}

template <Entry E> QStringList DataBlock(const CallValues &values)
{
    using P = Params<E>;
    return OneLine(DataBlockText(values.heldBytes(P::buffer),
                                 std::uint8_t(values.scalar(P::dataTypeCode)),
                                 std::int32_t(values.scalar(P::amount))));
}

template <Entry E> QStringList Field(const CallValues &values)
{
    using P = Params<E>;
    return OneLine(FieldText(values.heldBytes(P::buffer),
                             std::uint8_t(values.scalar(P::fieldTypeCode)),
                             std::int32_t(values.scalar(P::amount))));
}

template <Entry E> QStringList OrderNumber(const CallValues &values)
{
    return {OrderNumberText(values.heldBytes(Params<E>::record))};
}

template <Entry E> QStringList Directory(const CallValues &values)
{
    using P = Params<E>;
    return DirectoryLines(values.offeredBytes(P::buffer), std::int32_t(values.scalar(P::count)));
}

template <Entry E> QStringList Diagnostics(const CallValues &values)
{
    using P = Params<E>;
    return DiagnosticLines(values.heldBytes(P::buffer), std::int32_t(values.scalar(P::count)));
}

// The six boxes of the block diagnosis, from the same bytes.
template <Entry E> QStringList TimeStamp(const CallValues &values)
{
    const auto bytes = values.heldBytes(Params<E>::buffer);
    const auto at = [&](std::size_t index) {
        return index < bytes.size() ? bytes[index] : 0;
    };
    return {QStringLiteral("hour %1 minute %2 second %3 day %4 month %5 year %6")
                .arg(DecimalText(at(BlockTime::kHour)), DecimalText(at(BlockTime::kMinute)),
                     DecimalText(at(BlockTime::kSecond)), DecimalText(at(BlockTime::kDay)),
                     DecimalText(at(BlockTime::kMonth)),
                     DecimalText(at(BlockTime::kYear) + BlockTime::kYearBase))};
}

// Every record that the statistics dialog shows from the first by Next, one line each.
template <Entry E> QStringList Statistics(const CallValues &values)
{
    using P = Params<E>;
    const auto buffer = values.heldBytes(P::buffer);
    const auto offered = std::int32_t(values.offeredBytes(P::buffer).size());
    QStringList lines;
    for (std::int64_t offset = 0; offset == 0 || StatRecordFollows(buffer, offset, offered);
         offset += kStatRecordSize) {
        lines.append(QStringLiteral("block %1:%2")
                         .arg(DecimalText(StatRecordBlockNumber(buffer, offset)),
                              StatRecordText(buffer, offset)));
    }
    return lines;
}

// Each profile's text for its entry, made here once (CallProfiles.h declares them).
#define K4_PROFILE_TEXT(entry, offered, shown)                                                     \
    template QStringList shown<Entry::entry>(const CallValues &values);
K4_PROFILES(K4_PROFILE_TEXT)
#undef K4_PROFILE_TEXT

} // namespace profiles

} // namespace k4
