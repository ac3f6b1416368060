#include "DefaultValues.h"

#include "ResultTexts.h"

#include "ConnectionRecord.h"
#include "ControllerInfoRecord.h"
#include "DataBuffer.h"
#include "DataTypes.h"

#include <string_view>

namespace {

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

std::int64_t DefaultScalar(const k4::EntryInfo &entry, const k4::ParamInfo &param)
{
    // The buffers differ in size from entry to entry, as the dialogs offer them.
    if (param.name == "bufferLength")
        return DialogBufferLength(entry.entry);
    // The data block dialogs start with the first type of their list, BYTE.
    if (param.name == "dataTypeCode")
        return DataTypeCodeOf(DataTypeNames().first()).value_or(0);
    for (const Default &known : kScalars) {
        if (known.name == param.name)
            return known.value;
    }
    return 0;
}

std::vector<std::uint8_t> DefaultBytes(const k4::ParamInfo &param)
{
    if (param.kind == k4::ParamKind::Text && param.name == "accessPointName") {
        const std::string_view name = kAccessPointName;
        return {name.begin(), name.end()};
    }
    if (param.direction != k4::Direction::In || param.kind == k4::ParamKind::Text)
        return {};
    if (param.kind == k4::ParamKind::Record) {
        // The connection dialog's record as it starts: station 0, slot 0, rack 0.
        ConnectionRecord record;
        record.addressKind = 1;
        return {record.data(), record.data() + sizeof record};
    }
    const DataBuffer pattern = TestPattern();
    return {pattern.begin(), pattern.end()};
}
