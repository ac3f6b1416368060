#include "BlockTypeCode.h"

#include <array>

namespace {

struct BlockType {
    const char16_t *name;
    std::int32_t code;
};

constexpr std::array<BlockType, 3> kBlockTypes{{{u"DB", 10}, {u"FB", 14}, {u"FC", 12}}};

} // namespace

QStringList BlockTypeNames()
{
    QStringList names;
    for (const BlockType &type : kBlockTypes)
        names << QString::fromUtf16(type.name);
    return names;
}

std::int32_t BlockTypeCode(QStringView text)
{
    for (const BlockType &type : kBlockTypes)
        if (text == QStringView(type.name))
            return type.code;
    return 0;
}
