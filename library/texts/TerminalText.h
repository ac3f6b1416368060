#pragma once

#include <QString>
#include <QStringView>

namespace k4 {

// A text as a terminal shows it when it came from the library or from a file (an error text, a
// text output, a trace's word): every control character (C0 but the line feed, DEL, C1) as
// \xNN in lower-case hex, a backslash doubled where it would otherwise begin such an escape (before
// "x", before another backslash or before an escaped character), so that a path reads as it is
// and the escape stays unambiguous, and each further line begun with `indent`, so that no such
// text can pass for a line of the program's own. The trace and JSON keep the exact bytes.
QString TerminalText(QStringView text, QStringView indent);

} // namespace k4
