/*
 * Answers both the list of names and the code of a name from one constant table, so the two cannot
 * drift apart.
 */
#include "BlockTypeCode.h"

#include "CodeTable.h"

namespace k4 {

namespace {

struct BlockType {
    const char16_t *name;
    std::int32_t code;
};

constexpr BlockType kBlockTypeRows[] = {{u"DB", 10}, {u"FB", 14}, {u"FC", 12}};
constexpr k4::CodeTable<BlockType> kBlockTypes{kBlockTypeRows};

} // namespace

QStringList BlockTypeNames()
{
    return kBlockTypes.names();
}

std::int32_t BlockTypeCode(QStringView text)
{
    const BlockType *type = kBlockTypes.named(text);
    // The lookup is exact: "db" finds no row and gives 0.
    return type ? type->code : 0;
}

} // namespace k4
