#include "TerminalText.h"

namespace k4 {

namespace {

bool Escaped(QChar c)
{
    const char16_t code = c.unicode();
    return (code < 0x20 && code != u'\n') || (code >= 0x7f && code <= 0x9f);
}

} // namespace

QString TerminalText(QStringView text, QStringView indent)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            shown += u'\n';
            // An empty line can pass for nothing: it stays empty.
            if (i + 1 < text.size() && text[i + 1] != u'\n')
                shown += indent;
        } else if (Escaped(c)) {
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else if (c == u'\\') {
            const bool beginsEscape =
                i + 1 < text.size() &&
                (text[i + 1] == u'x' || text[i + 1] == u'\\' || Escaped(text[i + 1]));
            shown += beginsEscape ? QStringLiteral("\\\\") : QStringLiteral("\\");
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace k4
