/*
 * Describes each parameter of an entry point in words, and sets those descriptions out as the
 * prompt's help text. The defaults are not listed here: a CallFrame is built for the entry with
 * nothing set and then read back, so the help shows what a call without words would pass.
 * ParametersHelp() makes one row per parameter, in the entry's own order, and EntryHelp() aligns
 * the rows in columns.
 */
#include "EntryHelp.h"

#include "ByteText.h"
#include "CallFrame.h"
#include "CallWords.h"
#include "NameText.h"
#include "TraceLines.h"

#include <QStringList>

#include <algorithm>

namespace {

// At most this many bytes of a default are shown, as hex digits; the count follows.
constexpr std::size_t kMostBytesShown = 8;

// The width is held in bytes and shown in bits: a signed parameter of width 2 begins "S16 from",
// an unsigned one of width 4 "U32 from".
QString ScalarText(const k4::ParamInfo &param)
{
    return QStringLiteral("%1%2 from %3")
        .arg(QChar(param.isSigned ? u'S' : u'U'))
        .arg(param.width * 8)
        .arg(k4::RangeText(param));
}

// The default of a scalar, with the name of its code where it has one.
QString ScalarDefault(const k4::ParamInfo &param, std::int64_t value)
{
    // Each name is turned back into its code and compared with the default, so the first name in
    // the list that matches is shown, as in "2 (NAME)". The error text is not used: a default that
    // no name matches is shown as a bare number.
    for (const QString &name : NamesOfCodes(param)) {
        QString error;
        if (NamedCode(param, name, error) == value)
            return QStringLiteral("%1 (%2)").arg(value).arg(name);
    }
    return QString::number(value);
}

QString BytesDefault(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return QStringLiteral("none");
    // Exactly 8 bytes are shown in full without a count; 20 bytes give the first 8 as hex digits
    // and then "… (20 bytes)".
    const std::size_t shown = std::min(bytes.size(), kMostBytesShown);
    QString text = k4::HexText(bytes.first(shown));
    if (shown < bytes.size())
        text += QStringLiteral("… (%1 bytes)").arg(bytes.size());
    return text;
}

} // namespace

std::vector<ParameterHelp> ParametersHelp(const k4::EntryInfo &entry)
{
    CallFrame frame(entry);
    QString error;
    // Sizes the buffers and records by their length parameters, which the offeredBytes() call
    // below relies on.
    frame.prepare(error); // the defaults offer what the dialogs offer, never too much
    std::vector<ParameterHelp> help;
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        ParameterHelp row;
        row.name = k4::NameText(param.name);
        row.shortName = ShortName(entry, i);
        switch (param.kind) {
        case k4::ParamKind::Value:
        case k4::ParamKind::InOut:
        case k4::ParamKind::Result:
        case k4::ParamKind::Spare: {
            row.takes = ScalarText(param);
            if (const QStringList codes = NamesOfCodes(param); !codes.isEmpty())
                row.takes += QStringLiteral(" or %1").arg(codes.join(QStringLiteral(", ")));
            if (param.kind == k4::ParamKind::InOut)
                row.takes += QStringLiteral(", which the library may change");
            else if (param.kind == k4::ParamKind::Result)
                row.takes += QStringLiteral(", read back after the call");
            else if (param.kind == k4::ParamKind::Spare)
                row.takes += QStringLiteral(", an output that is never read");
            // A spare or result parameter gets a default too, because the call still passes a
            // variable for it.
            row.given = ScalarDefault(param, frame.scalar(param.name));
            break;
        }
        case k4::ParamKind::Text: {
            // Asked of the profile and not of the frame, whose offeredBytes() serves buffers and
            // records only.
            const std::vector<std::uint8_t> bytes = k4::Profile(entry.entry).defaultBytes(param);
            row.takes = QStringLiteral("text in the library's code page");
            // An empty text is answered first, so the number handed on with the bytes is never
            // below 0: 7 bytes give 6.
            row.given =
                bytes.empty()
                    ? QStringLiteral("none")
                    : k4::QuotedWord(k4::BufferToText(bytes, std::int32_t(bytes.size()) - 1));
            break;
        }
        case k4::ParamKind::Buffer:
        case k4::ParamKind::Record:
            if (param.direction == k4::Direction::In) {
                row.takes = QStringLiteral("bytes as hex digits, as many as %1 offers")
                                .arg(k4::NameText(param.length));
                row.given = BytesDefault(frame.offeredBytes(param.name));
            } else {
                row.takes = QStringLiteral("bytes that the library fills, as many as %1 offers")
                                .arg(k4::NameText(param.length));
                // No bytes are shown, as they mean nothing before the call; the count is the value
                // of the parameter that holds the buffer's length.
                row.given = QStringLiteral("%1 bytes to be filled (%2)")
                                .arg(frame.scalar(param.length))
                                .arg(k4::NameText(param.length));
                // Tells EntryHelp() below to leave out the "default" part, since `given` holds a
                // size here and not a value that could be typed.
                row.filledByLibrary = true;
            }
            break;
        }
        help.push_back(std::move(row));
    }
    return help;
}

QString EntryHelp(const k4::EntryInfo &entry)
{
    const std::vector<ParameterHelp> rows = ParametersHelp(entry);
    QStringList names;
    for (const ParameterHelp &row : rows)
        names.append(row.name + (row.shortName.isEmpty()
                                     ? QString()
                                     : QStringLiteral(" (%1)").arg(row.shortName)));
    // The names are put together first because the column's width is that of the longest name with
    // its short name and brackets.
    qsizetype width = 0;
    for (const QString &name : names)
        width = std::max(width, name.size());
    QString help = k4::NameText(entry.name) + u'\n';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ParameterHelp &row = rows[i];
        help += QStringLiteral("  %1  %2%3\n")
                    .arg(names[qsizetype(i)].leftJustified(width), row.takes,
                         row.filledByLibrary ? QString()
                                             : QStringLiteral("; default %1").arg(row.given));
    }
    return help;
}
