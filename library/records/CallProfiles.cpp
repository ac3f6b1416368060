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
    {"recordLength", kConnectionRecordLength},
    {"recordSize", std::int64_t(sizeof(ControllerInfoRecord))},
    {"one", 1},
};

} // namespace

std::int64_t CallProfile::defaultScalar(std::string_view param) const
{
    // The buffers differ in size from entry to entry, as the dialogs offer them.
    if (param == "bufferLength")
        return bufferLength;
    // The data block dialogs start with the first type of their list, BYTE.
    if (param == "dataTypeCode")
        return DataTypeCodeOf(DataTypeNames().first()).value_or(0);
    for (const Default &known : kScalars) {
        if (known.name == param)
            return known.value;
    }
    return 0;
}

std::vector<std::uint8_t> CallProfile::defaultBytes(const ParamInfo &param) const
{
    if (param.kind == ParamKind::Text && param.name == "accessPointName") {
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

QStringList ErrorText(const CallValues &values)
{
    return OneLine(TextBeforeFirstZero(BufferToText(values.heldBytes("buffer"), 200)));
}

QStringList DataBlock(const CallValues &values)
{
    return OneLine(DataBlockText(values.heldBytes("buffer"),
                                 std::uint8_t(values.scalar("dataTypeCode")),
                                 std::int32_t(values.scalar("amount"))));
}

QStringList Field(const CallValues &values)
{
    return OneLine(FieldText(values.heldBytes("buffer"),
                             std::uint8_t(values.scalar("fieldTypeCode")),
                             std::int32_t(values.scalar("amount"))));
}

QStringList OrderNumber(const CallValues &values)
{
    return {OrderNumberText(values.heldBytes("record"))};
}

QStringList Directory(const CallValues &values)
{
    return DirectoryLines(values.offeredBytes("buffer"), std::int32_t(values.scalar("count")));
}

QStringList Diagnostics(const CallValues &values)
{
    return DiagnosticLines(values.heldBytes("buffer"), std::int32_t(values.scalar("count")));
}

// The six boxes of the block diagnosis, from the same bytes.
QStringList TimeStamp(const CallValues &values)
{
    const auto bytes = values.heldBytes("buffer");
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
QStringList Statistics(const CallValues &values)
{
    const auto buffer = values.heldBytes("buffer");
    const auto offered = std::int32_t(values.offeredBytes("buffer").size());
    QStringList lines;
    for (std::int64_t offset = 0; offset == 0 || StatRecordFollows(buffer, offset, offered);
         offset += kStatRecordSize) {
        lines.append(QStringLiteral("block %1:%2")
                         .arg(DecimalText(StatRecordBlockNumber(buffer, offset)),
                              StatRecordText(buffer, offset)));
    }
    return lines;
}

} // namespace profiles

} // namespace k4
