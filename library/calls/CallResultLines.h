#pragma once

#include "ResultReporting.h"

#include <QString>
#include <QStringView>

class CallFrame;

// What a front end's plain output says of a call (k4call's, and any other that prints a call's
// result), with every text of the library escaped and its further lines indented by kTextIndent
// (k4::TerminalText), so that no such text passes for a line of the program's own; --json and
// the trace keep the exact bytes.

inline constexpr QStringView kTextIndent = u"    ";

// The result as the dialogs show it, `name` first ("2: db_read_ex6"): "OK" and the values, or
// the failure's title and `errorText`, or why the call did not complete; each line ended.
QString ResultText(const QString &name, const CallFrame &frame, const k4::CallResult &result,
                   const QString &errorText);

// The same on one line, as --show prints it: what a successful call read (its values other
// than the amount, then what its dialog shows, joined by "; "; "OK" when there is nothing),
// the failure's title and `errorText`, or why the call did not complete.
QString ValuesLine(const CallFrame &frame, const k4::CallResult &result, const QString &errorText);
