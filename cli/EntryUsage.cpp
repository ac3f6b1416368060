/*
 * Writes the two help texts of the command line: the list of all entry points with their
 * parameters, and the defaults of one entry. The list is built straight from the entry table, so a
 * parameter added there appears without a change here. The defaults come from ParametersHelp(),
 * which the prompt's help uses as well, so the two cannot disagree on a value.
 */
#include "EntryUsage.h"

#include "CallWords.h"
#include "EntryHelp.h"
#include "NameText.h"

#include <algorithm>

QString EntryUsage()
{
    QString usage = QStringLiteral("Entry points and their parameters (short names in "
                                   "brackets; a number in decimal or as 0x and hex digits; "
                                   "the bytes of buffers and records as hex digits; a code also "
                                   "by the name its dialog shows, in any case or by a beginning "
                                   "that no other name has; --help ENTRY shows what each "
                                   "parameter is when not given):\n");
    for (const k4::EntryInfo &entry : k4::kEntries) {
        // Two blanks after the name, as after an option: one entry a paragraph in the manual.
        usage += QStringLiteral("  ") + k4::NameText(entry.name) + u' ';
        // Goes by index because ShortName() takes the parameter's place in the entry. A signed
        // scalar of width 2 named `count` with the short name `c` comes out as " count(c)=S16".
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            const k4::ParamInfo &param = entry.params[i];
            usage += u' ' + k4::NameText(param.name);
            const QString alias = ShortName(entry, i);
            if (!alias.isEmpty())
                usage += u'(' + alias + u')';
            if (param.isScalar()) {
                usage += QStringLiteral("=%1%2")
                             .arg(QChar(param.isSigned ? u'S' : u'U'))
                             .arg(param.width * 8);
                // Blanks between the names: a manual page breaks its lines there.
                if (const QStringList codes = NamesOfCodes(param); !codes.isEmpty())
                    usage += QStringLiteral(" (or %1)").arg(codes.join(QStringLiteral(", ")));
            } else if (param.kind == k4::ParamKind::Text)
                usage += QStringLiteral("=text");
            else
                usage += param.direction == k4::Direction::In ? QStringLiteral("=bytes")
                                                              : QStringLiteral("=bytes(out)");
        }
        usage += u'\n';
    }
    return usage;
}

QString EntryHelp(const QString &word, QString &error)
{
    // A word that names no single entry gives a null pointer with `error` filled in; the empty
    // text returned then is no help text, so the caller has to look at `error`.
    const k4::EntryInfo *entry = EntryNamed(word, error, kEntriesListed);
    if (!entry)
        return {};
    QString text = QStringLiteral("%1: each parameter, and what k4call passes when it is not "
                                  "given (as the dialogs start)\n")
                       .arg(k4::NameText(entry->name));
    // The whole `given` is printed, also for bytes that the library fills, where it tells how many
    // are offered.
    for (const ParameterHelp &row : ParametersHelp(*entry)) {
        const QString name = row.shortName.isEmpty()
                                 ? row.name
                                 : QStringLiteral("%1(%2)").arg(row.name, row.shortName);
        // The negative width pads on the right to 24 columns; a longer name is not cut but pushes
        // its value to the right.
        text += QStringLiteral("  %1  %2\n").arg(name, -24).arg(row.given);
    }
    return text;
}
