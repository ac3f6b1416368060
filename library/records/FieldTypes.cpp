/*
 * Maps the names of the memory areas to their letter codes, and a code back to the way its bytes
 * are displayed. All of it rests on one table, so a new area needs only a new row.
 */
#include "FieldTypes.h"

#include "ByteText.h"
#include "CodeTable.h"

namespace k4 {

namespace {

// How FieldText lays out the bytes of an area: singly, or joined in words.
enum class Display { ByteList, WordPairs };

struct FieldType {
    const char16_t *name;
    std::uint8_t code;
    Display display;
};

constexpr FieldType kFieldTypeRows[] = {
    {u"Ausgangsbyte", 'a', Display::ByteList}, {u"Datenbyte", 'd', Display::ByteList},
    {u"Eingangsbyte", 'e', Display::ByteList}, {u"Merkerbyte", 'm', Display::ByteList},
    {u"Timerwort", 't', Display::WordPairs},   {u"Z\u00e4hlerwort", 'z', Display::WordPairs},
};
constexpr k4::CodeTable<FieldType> kFieldTypes{kFieldTypeRows};

} // namespace

QStringList FieldTypeNames()
{
    return kFieldTypes.names();
}

std::uint8_t FieldTypeCodeOf(QStringView text)
{
    const FieldType *type = kFieldTypes.named(text);
    return type ? type->code : 0;
}

QString FieldText(std::span<const std::uint8_t> buffer, std::uint8_t fieldTypeCode,
                  std::int32_t amount)
{
    // Searched by code, since a finished call holds the code and not the name; the codes must
    // therefore stay distinct, or the first row would win.
    const FieldType *type = kFieldTypes.coded(fieldTypeCode);
    if (!type)
        return {};
    return type->display == Display::ByteList ? ByteListText(buffer, amount)
                                              : WordPairText(buffer, amount);
}

} // namespace k4
