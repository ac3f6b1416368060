#pragma once

#include "HexDump.h"
#include "ReplayMarks.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One call of a trace as the detail pane shows it whole.
struct CallLines {
    QByteArray call, result;     // as the trace holds them; no result: the call did not return
    std::int64_t lineNumber = 0; // of the call line
    // The library's text for the result's failure code, as the trace recorded it (the lookup
    // that followed the call) or as the watch looked it up; empty when not known.
    QString libraryText;
    std::vector<ValueDifference> replayed; // what a replay found different
};

// Its head (sequence, entry point, time, the result in words and the duration), every input and
// output by name in the description's order, a buffer as a hex dump, and after a replay that
// found differences each output as recorded and as replayed side by side, what differs marked;
// last the trace's own lines.
MarkedText CallDetailText(const CallLines &lines);

// The text that a call of GetErrorMessage_ex6 looked up for `code`, from its lines in the trace;
// none when those lines are no such lookup.
std::optional<QString> LookedUpText(const QByteArray &call, const QByteArray &result,
                                    std::int32_t code);
