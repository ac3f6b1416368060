#pragma once

#include "CallFrame.h"
#include "TraceLines.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CommunicationLibrary;
class QIODevice;

// One call of a trace: its call line made into a frame, and its result line if the call
// returned.
struct TraceCall {
    k4::TraceLine call;
    std::optional<k4::TraceLine> result;
    std::unique_ptr<CallFrame> frame;
    // The line a report names: the result's, or the call's when it has none.
    std::int64_t lineNumber() const { return result ? result->lineNumber : call.lineNumber; }
};

// What reading a trace tells, in the trace's order: each line after which the library starts
// afresh (a run line, a restart line), and each call with its result.
struct TraceVisitor {
    std::function<void(const k4::TraceLine &)> fresh;
    std::function<void(TraceCall &)> call;
};

// Reads the trace line by line (up to `end` when not negative, as LineReader) and holds one call
// at a time. A result line belongs to the call line just before it, with the same sequence
// number and entry. False, with `error` naming the file (`name`) and the line, at the first line
// that is not a trace line or does not make a call.
bool ReadTrace(QIODevice &in, const QString &name, qint64 end, const TraceVisitor &visit,
               QString &error);

// The outputs --ignore names, from each value of the option: names separated by commas, the
// blanks around each taken off; `name` or `entry.name`, where a name is `code` or an output.
// Nothing, with `error` saying which, for a name that no entry point's result has.
std::optional<QSet<QString>> IgnoredNames(const QStringList &values, QString &error);

// A library to replay into, fresh: started anew for each run of the trace.
using LibraryStart = std::function<std::unique_ptr<CommunicationLibrary>()>;

enum class ReplayOutcome { Agrees, Differs, NotCompleted, Refused };

// Checks the whole trace file at `path` first, streaming (nothing is called when a line is
// wrong or the trace holds no call), then reads it again and makes each call with the recorded
// inputs: into a library from `start`, a fresh one after each run line and restart line. Hands
// every difference from the recording (result code, outputs; not the time or duration) to
// `report` as a line as soon as it is found, then a summary. Refused, with `error`, when the
// file cannot be read or a line is wrong. A replayed call that does not complete ends the replay
// there, as a script, without a summary: NotCompleted, with `error` naming the call and why.
ReplayOutcome Replay(const QString &path, const LibraryStart &start, const QSet<QString> &ignored,
                     bool json, const std::function<void(const QByteArray &)> &report,
                     QString &error);
