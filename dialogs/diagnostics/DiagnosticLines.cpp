/*
 * Cuts a diagnostic buffer into entries of fixed size and formats each as one line of padded
 * columns.
 */
#include "DiagnosticLines.h"

#include "ByteText.h"

namespace {

// The bytes' decimal texts joined by single blanks: the byte list text without its first blank.
QString JoinedBytes(std::span<const std::uint8_t> bytes)
{
    return ByteListText(bytes, std::int64_t(bytes.size())).mid(1);
}

// Pads with blanks on the right and cuts a longer text, so the result has exactly the given width.
QString Column(const QString &text, qsizetype width)
{
    return text.leftJustified(width, u' ', true);
}

} // namespace

QString DiagnosticLine(std::span<const std::uint8_t, kDiagnosticEntrySize> entry)
{
    // High byte first: 0x12 and 0x34 give 18 * 256 + 52 = 4660, shown as 1234.
    const unsigned eventId = entry[0] * 256u + entry[1];
    return QStringLiteral("EventID: 0x") + Column(QString::number(eventId, 16).toUpper(), 5) +
           QStringLiteral("   EventInfo: ") + Column(JoinedBytes(entry.subspan<2, 10>()), 39) +
           QStringLiteral("   Timestamp: ") + Column(JoinedBytes(entry.subspan<12, 8>()), 15);
}

QStringList DiagnosticLines(std::span<const std::uint8_t> buffer, std::int32_t count)
{
    QStringList lines;
    // The count is compared with a byte offset, so it acts as a number of bytes. Zero or less
    // gives no lines, and an entry that the buffer does not hold whole is left out.
    for (std::int64_t offset = 0;
         offset < count && std::size_t(offset) + kDiagnosticEntrySize <= buffer.size();
         offset += std::int64_t(kDiagnosticEntrySize)) {
        lines.append(
            DiagnosticLine(buffer.subspan(std::size_t(offset)).first<kDiagnosticEntrySize>()));
    }
    return lines;
}
