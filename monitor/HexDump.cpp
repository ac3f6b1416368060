#include "HexDump.h"

#include "ByteText.h"

#include <algorithm>
#include <span>

namespace {

QChar ByteCharacter(std::uint8_t byte)
{
    const std::uint8_t one[] = {byte};
    const QString character = k4::BufferToText(std::span<const std::uint8_t>(one), 0);
    return character.isEmpty() || !character[0].isPrint() ? u'.' : character[0];
}

// The hex and the characters of bytes [from, from + count) of `bytes`, the hex padded to
// `count` bytes; a byte beyond the end is blank.
std::pair<QString, QString> RowTexts(const QByteArray &bytes, qsizetype from, qsizetype count)
{
    QString hex, characters;
    for (qsizetype i = from; i < from + count; ++i) {
        if (i >= bytes.size()) {
            hex += QStringLiteral("   ");
            continue;
        }
        const auto byte = std::uint8_t(bytes[i]);
        hex += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
        characters += ByteCharacter(byte);
    }
    return {hex, characters.leftJustified(count)};
}

QString Offset(qsizetype offset)
{
    return QStringLiteral("%1").arg(offset, 4, 16, QLatin1Char('0'));
}

} // namespace

QString HexDumpText(const QByteArray &bytes, const QString &indent)
{
    constexpr qsizetype kPerRow = 16;
    QString text;
    for (qsizetype offset = 0; offset < bytes.size(); offset += kPerRow) {
        const auto [hex, characters] = RowTexts(bytes, offset, kPerRow);
        text += indent + Offset(offset) + QStringLiteral("  ") + hex + u' ' + characters.trimmed() +
                u'\n';
    }
    return text;
}

void AppendComparedDump(MarkedText &out, const QByteArray &recorded, const QByteArray &replayed,
                        const QString &indent)
{
    constexpr qsizetype kPerRow = 8;
    const QString between = QStringLiteral("  │  ");
    const qsizetype longest = std::max(recorded.size(), replayed.size());
    for (qsizetype offset = 0; offset < longest; offset += kPerRow) {
        const auto [oldHex, oldCharacters] = RowTexts(recorded, offset, kPerRow);
        const auto [newHex, newCharacters] = RowTexts(replayed, offset, kPerRow);
        const QString left = indent + Offset(offset) + QStringLiteral("  ");
        const qsizetype rowStart = out.text.size();
        const QString leftSide = oldHex + u' ' + oldCharacters;
        out.text += left + leftSide + between + newHex + u' ' + newCharacters + u'\n';
        QString marks(left.size() + leftSide.size() + between.size() + newHex.size(), u' ');
        bool differs = false;
        for (qsizetype i = 0; i < kPerRow; ++i) {
            const qsizetype at = offset + i;
            const bool inOld = at < recorded.size(), inNew = at < replayed.size();
            if ((!inOld && !inNew) || (inOld && inNew && recorded[at] == replayed[at]))
                continue;
            differs = true;
            const qsizetype oldColumn = left.size() + 3 * i;
            const qsizetype newColumn = left.size() + leftSide.size() + between.size() + 3 * i;
            for (const qsizetype column : {oldColumn, newColumn}) {
                marks[column] = u'^';
                marks[column + 1] = u'^';
                out.marks.emplace_back(rowStart + column, 2);
            }
        }
        if (differs)
            out.text += marks.left(marks.lastIndexOf(u'^') + 1) + u'\n';
    }
}
