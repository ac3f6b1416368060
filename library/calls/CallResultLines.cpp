#include "CallResultLines.h"

#include "CallFrame.h"
#include "CallProfiles.h"
#include "NameText.h"
#include "TerminalText.h"

#include <QStringList>

namespace {

QString Escaped(const QString &text)
{
    return k4::TerminalText(text, kTextIndent);
}

} // namespace

QString ResultText(const QString &name, const CallFrame &frame, const k4::CallResult &result,
                   const QString &errorText)
{
    const k4::EntryInfo &entry = frame.entry();
    if (!result.returned())
        return name + QStringLiteral(": ") + k4::CallResultText(result) + u'\n';
    if (!entry.succeeded(result.code()))
        return QStringLiteral("%1: %2 %3\n")
            .arg(name, k4::ResultCodeTitle(result.code()), Escaped(errorText));
    QString text =
        name + (result.code() == 0 ? QStringLiteral(": OK\n")
                                   : QStringLiteral(": OK, %1\n").arg(k4::CallResultText(result)));
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        if (entry.params[i].kind == k4::ParamKind::Result)
            text += QStringLiteral("%1: %2\n")
                        .arg(k4::NameText(entry.params[i].name))
                        .arg(frame.scalarAt(i));
    }
    if (const auto shown = k4::Profile(entry.entry).shown) {
        for (const QString &line : shown(frame))
            text += Escaped(line) + u'\n';
    }
    return text;
}

QString ValuesLine(const CallFrame &frame, const k4::CallResult &result, const QString &errorText)
{
    const k4::EntryInfo &entry = frame.entry();
    QString values;
    if (!result.returned()) {
        values = k4::CallResultText(result).simplified();
    } else if (!entry.succeeded(result.code())) {
        values = k4::ResultCodeTitle(result.code()) + u' ' + errorText;
    } else {
        QStringList read;
        if (result.code() != 0)
            read.append(QStringLiteral("OK, %1").arg(k4::CallResultText(result)));
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            const k4::ParamInfo &param = entry.params[i];
            // The amount is what the bytes shown count.
            if (param.kind == k4::ParamKind::Result && param.name != k4::kParameterName<"amount">)
                read.append(
                    QStringLiteral("%1 %2").arg(k4::NameText(param.name)).arg(frame.scalarAt(i)));
        }
        if (const auto shown = k4::Profile(entry.entry).shown) {
            for (const QString &line : shown(frame))
                read.append(line.trimmed());
        }
        values = read.isEmpty() ? QStringLiteral("OK") : read.join(QStringLiteral("; "));
    }
    return k4::NameText(entry.name) + QStringLiteral(": ") + Escaped(values);
}
