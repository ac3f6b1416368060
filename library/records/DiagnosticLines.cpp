#include "DiagnosticLines.h"

#include "ByteText.h"

namespace k4 {

namespace {

// Ends a column that began at start: a shorter text is filled with blanks, a longer one cut.
void EndColumn(QString &line, qsizetype start, qsizetype width)
{
    line.resize(start + width, u' ');
}

// The bytes' decimal texts joined by single blanks, as one column of the line.
void AppendColumn(QString &line, std::span<const std::uint8_t> bytes, qsizetype width)
{
    const qsizetype start = line.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            line += u' ';
        AppendDecimal(line, bytes[i]);
    }
    EndColumn(line, start, width);
}

} // namespace

// Built in place: a read lists up to 409 of these lines, and the dialog is meant to cost no more
// than the list it fills.
QString DiagnosticLine(std::span<const std::uint8_t, kDiagnosticEntrySize> entry)
{
    QString line;
    line.reserve(98 + 31);
    line += QLatin1StringView("EventID: 0x");
    const qsizetype start = line.size();
    line += QString::number(entry[0] * 256u + entry[1], 16).toUpper();
    EndColumn(line, start, 5);
    line += QLatin1StringView("   EventInfo: ");
    AppendColumn(line, entry.subspan<2, 10>(), 39);
    line += QLatin1StringView("   Timestamp: ");
    AppendColumn(line, entry.subspan<12, 8>(), 15);
    return line;
}

QStringList DiagnosticLines(std::span<const std::uint8_t> buffer, std::int32_t count)
{
    QStringList lines;
    for (std::int64_t offset = 0;
         offset < count && std::size_t(offset) + kDiagnosticEntrySize <= buffer.size();
         offset += std::int64_t(kDiagnosticEntrySize)) {
        lines.append(
            DiagnosticLine(buffer.subspan(std::size_t(offset)).first<kDiagnosticEntrySize>()));
    }
    return lines;
}

} // namespace k4
