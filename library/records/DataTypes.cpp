/*
 * Keeps name, code and element size of each data type in one table, which is searched by name for
 * the code to send and by code for the size needed to show the result.
 */
#include "DataTypes.h"

#include "ByteText.h"
#include "CodeTable.h"

namespace k4 {

namespace {

struct DataType {
    const char16_t *name;
    std::uint8_t code;
    int elementSize;
};

constexpr DataType kDataTypeRows[] = {{u"BYTE", 2, 1}, {u"WORD", 4, 2}, {u"DWORD", 6, 4}};
constexpr k4::CodeTable<DataType> kDataTypes{kDataTypeRows};

} // namespace

QStringList DataTypeNames()
{
    return kDataTypes.names();
}

std::optional<std::uint8_t> DataTypeCodeOf(QStringView text)
{
    if (const DataType *type = kDataTypes.named(text))
        return type->code;
    return std::nullopt;
}

int ElementSize(std::uint8_t dataTypeCode)
{
    const DataType *type = kDataTypes.coded(dataTypeCode);
    // A size of 0 for an unknown code makes DataBlockText ask for 0 bytes; with code 4, an amount
    // of 10 asks for 20.
    return type ? type->elementSize : 0;
}

QString DataBlockText(std::span<const std::uint8_t> buffer, std::uint8_t dataTypeCode,
                      std::int32_t amount)
{
    // 64 bits: any amount the library leaves, times 4, still fits.
    return ByteListText(buffer, std::int64_t(amount) * ElementSize(dataTypeCode));
}

} // namespace k4
