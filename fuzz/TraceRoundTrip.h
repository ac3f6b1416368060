// What the trace targets check of a call that was read: its frame, written as a call line by the
// trace's own writer, reads back to the same frame. The writer normalises (it writes only the
// entry's inputs, in its own order, hex digits in lower case, a text's "text" from its bytes, the
// bytes of a buffer as many as its length offers, the time of now), so the check is that its
// output, read and written again, is the same line: a fixed point.
#pragma once

#include "CallFrame.h"
#include "TraceLines.h"

#include <QByteArray>

// The call line of the frame (prepared), without its end of line.
QByteArray WrittenCall(std::int64_t sequence, const CallFrame &frame);

// The line with its time stamp taken out, so that two lines written at different times compare.
QByteArray WithoutTime(QByteArray line);

// Reads `written` back, makes its frame and writes it again: the same line (but the time), the
// same sequence and entry. Aborts when not.
void RequireFixedPoint(const QByteArray &written, std::int64_t sequence,
                       const k4::EntryInfo &entry);
