#pragma once

#include "CallFrame.h"
#include "TraceLines.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

class CommunicationLibrary;

// One call of a trace: its call line made into a frame, and its result line if the call
// returned.
struct RecordedCall {
    int lineNumber = 0;
    k4::TraceLine call;
    std::optional<k4::TraceLine> result;
    std::unique_ptr<CallFrame> frame;
};

// Every call of the trace file, in order. A result line belongs to the call line just before it
// with the same sequence number (a trace appended to by several runs counts from 1 in each).
// Nothing, with `error` naming the line, when a line is not a trace line or its inputs do not
// make a call.
std::optional<std::vector<RecordedCall>> ReadTrace(const QString &path, QString &error);

// Makes each call again and writes every difference from the recording (result code, outputs;
// not the time or duration) to `out`, then a summary; `ignore` names outputs not compared, as
// `name` or `entry.name`. True when all agree.
bool Replay(CommunicationLibrary &library, std::vector<RecordedCall> &calls,
            const QStringList &ignore, bool json, std::FILE *out);
