#include "DataTypes.h"

#include "ByteText.h"

#include <array>

namespace {

struct DataType {
    const char16_t *name;
    std::uint8_t code;
    int elementSize;
};

constexpr std::array<DataType, 3> kDataTypes{{{u"BYTE", 2, 1}, {u"WORD", 4, 2}, {u"DWORD", 6, 4}}};

} // namespace

QStringList DataTypeNames()
{
    QStringList names;
    for (const DataType &type : kDataTypes)
        names << QString::fromUtf16(type.name);
    return names;
}

std::optional<std::uint8_t> DataTypeCodeOf(QStringView text)
{
    for (const DataType &type : kDataTypes)
        if (text == QStringView(type.name))
            return type.code;
    return std::nullopt;
}

int ElementSize(std::uint8_t dataTypeCode)
{
    for (const DataType &type : kDataTypes)
        if (type.code == dataTypeCode)
            return type.elementSize;
    return 0;
}

QString DataBlockText(std::span<const std::uint8_t> buffer, std::uint8_t dataTypeCode,
                      std::int32_t amount)
{
    // 64 bits: any amount the library leaves, times 4, still fits.
    return ByteListText(buffer, std::int64_t(amount) * ElementSize(dataTypeCode));
}
