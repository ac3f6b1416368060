/*
 * Builds the dump by filling three columns in one pass over each line's eight positions; an empty
 * buffer gives an empty text.
 */
#include "BufferBytes.h"

#include "ByteText.h"

#include <span>

QString BufferBytesText(const QByteArray &bytes)
{
    constexpr qsizetype kPerLine = 8;
    QString text;
    for (qsizetype offset = 0; offset < bytes.size(); offset += kPerLine) {
        QString hex, decimal, characters;
        for (qsizetype i = offset; i < offset + kPerLine; ++i) {
            if (i >= bytes.size()) {
                // As wide as a printed byte and its space, so that the columns of a short last
                // line stay aligned.
                hex += QStringLiteral("   ");
                decimal += QStringLiteral("    ");
                continue;
            }
            const auto byte = std::uint8_t(bytes[i]);
            hex += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
            decimal += QStringLiteral("%1 ").arg(byte, 3);
            const std::uint8_t one[] = {byte, 0};
            const QString character = k4::BufferToText(std::span<const std::uint8_t>(one), 0);
            characters += byte < 32 || byte == 127 || character.isEmpty() ? QStringLiteral(".")
                                                                          : character.left(1);
        }
        // The three columns go in by one arg() call, so that a "%3" among the characters is not
        // taken for a place marker.
        text += QStringLiteral("%1  %2 %3 %4\n")
                    .arg(offset, 4, 16, QLatin1Char('0'))
                    .arg(hex, decimal, characters);
    }
    return text;
}
