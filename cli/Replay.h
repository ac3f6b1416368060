#pragma once

#include "CallFrame.h"
#include "TraceLines.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace k4 {
class CommunicationLibrary;
}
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

// Reads a trace's calls one at a time, as ReadTrace hands them, holding one call.
class TraceCallReader {
public:
    TraceCallReader(QIODevice &in, const QString &name, qint64 end);

    enum class Read { Call, Fresh, End, Refused };
    // The next call (call()) or line after which the library starts afresh (fresh()); the end,
    // or Refused with error() at the first line that is not a trace line or makes no call.
    Read next();
    TraceCall &call() { return m_call; }
    const k4::TraceLine &fresh() const { return m_fresh; }
    const QString &error() const { return m_error; }

private:
    Read refuse(const QString &why);
    Read handPending();
    // Takes a line that no call waits for: what it hands, if anything.
    std::optional<Read> take(k4::TraceLine read);

    k4::LineReader m_reader;
    QString m_name;
    std::optional<TraceCall> m_pending;  // the call whose result line may come next
    std::optional<k4::TraceLine> m_held; // read, taken at the next call
    TraceCall m_call;
    k4::TraceLine m_fresh;
    QString m_error;
    bool m_ended = false;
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
using LibraryStart = std::function<std::unique_ptr<k4::CommunicationLibrary>()>;

enum class ReplayOutcome { Agrees, Differs, NotCompleted, Refused };

// A replay made in steps, so that a window can go on between them (Replay below says what it
// does). The library is called from the thread that calls step().
class ReplayRun {
public:
    ReplayRun(const QString &path, LibraryStart start, QSet<QString> ignored, bool json,
              std::function<void(const QByteArray &)> report);
    ~ReplayRun();
    ReplayRun(const ReplayRun &) = delete;
    ReplayRun &operator=(const ReplayRun &) = delete;

    // Goes on until the replay ends or `goOn` says no (asked after each line checked and each
    // call made); true while there is more to do. Stopping is not calling it again.
    bool step(const std::function<bool()> &goOn);
    bool checking() const { return m_phase == Phase::Begin || m_phase == Phase::Checking; }
    // How far the present phase is, the check of the file or the calls.
    int percent() const;
    std::int64_t replayed() const { return m_replayed; }
    std::int64_t differing() const { return m_differing; }
    // Once step() returned false.
    ReplayOutcome outcome() const { return m_outcome; }
    const QString &error() const { return m_error; }

private:
    enum class Phase { Begin, Checking, Calling, Done };
    bool begin();
    bool check(const std::function<bool()> &goOn);
    bool call(const std::function<bool()> &goOn);
    bool make(TraceCall &recorded);
    bool refuse(const QString &why);
    bool finish();

    QString m_path;
    LibraryStart m_start;
    QSet<QString> m_ignored;
    bool m_json;
    std::function<void(const QByteArray &)> m_report;
    QFile m_file;
    qint64 m_size = 0;
    std::unique_ptr<TraceCallReader> m_reader;
    std::unique_ptr<k4::CommunicationLibrary> m_library;
    // The k4call session of the last run line: its next run goes on with the same library.
    QString m_session;
    std::int64_t m_sessionProcessId = 0;
    Phase m_phase = Phase::Begin;
    std::int64_t m_calls = 0, m_made = 0, m_replayed = 0, m_differing = 0;
    ReplayOutcome m_outcome = ReplayOutcome::Refused;
    QString m_error;
};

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
