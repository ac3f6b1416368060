#include "FieldTypes.h"

#include "ByteText.h"

#include <array>

namespace {

enum class Display { ByteList, WordPairs };

struct FieldType {
    const char16_t *name;
    std::uint8_t code;
    Display display;
};

constexpr std::array<FieldType, 6> kFieldTypes{{
    {u"Ausgangsbyte", 'a', Display::ByteList},
    {u"Datenbyte", 'd', Display::ByteList},
    {u"Eingangsbyte", 'e', Display::ByteList},
    {u"Merkerbyte", 'm', Display::ByteList},
    {u"Timerwort", 't', Display::WordPairs},
    {u"Z\u00e4hlerwort", 'z', Display::WordPairs},
}};

} // namespace

QStringList FieldTypeNames()
{
    QStringList names;
    for (const FieldType &type : kFieldTypes)
        names << QString::fromUtf16(type.name);
    return names;
}

std::uint8_t FieldTypeCodeOf(QStringView text)
{
    for (const FieldType &type : kFieldTypes)
        if (text == QStringView(type.name))
            return type.code;
    return 0;
}

QString FieldText(std::span<const std::uint8_t> buffer, std::uint8_t fieldTypeCode,
                  std::int32_t amount)
{
    for (const FieldType &type : kFieldTypes)
        if (type.code == fieldTypeCode)
            return type.display == Display::ByteList ? ByteListText(buffer, amount)
                                                     : WordPairText(buffer, amount);
    return {};
}
