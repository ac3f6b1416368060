#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a buffer for the detail pane, eight a line: the offset, the bytes in hex and in
// decimal, and as characters of the library's code page (a dot for a control character).
QString BufferBytesText(const QByteArray &bytes);
