#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// A text with places in it (start, length) that the detail pane colours: the bytes and values
// that a replay found different. Each place also has a textual mark, so colour is never the only
// sign.
struct MarkedText {
    QString text;
    std::vector<std::pair<qsizetype, qsizetype>> marks;
};

// The bytes of a buffer, 16 a row: the offset in hex, the bytes in hex, and the bytes as
// characters of the library's code page (a dot for a character that does not print). Each row
// begins with `indent`.
QString HexDumpText(const QByteArray &bytes, const QString &indent = {});

// The recorded and the replayed bytes side by side, 8 a row; under a row in which they differ,
// a row of ^^ under each differing byte, on both sides, and those bytes among the marks.
void AppendComparedDump(MarkedText &out, const QByteArray &recorded, const QByteArray &replayed,
                        const QString &indent);
