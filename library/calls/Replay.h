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
    // or Refused with error() at the first line that is not a trace line or makes no call. A
    // last line cut short (k4::IsCutShort) ends the trace before it: cutLine() tells.
    Read next();
    TraceCall &call() { return m_call; }
    const k4::TraceLine &fresh() const { return m_fresh; }
    // "FILE, line N: why", and the same without the file and the line.
    const QString &error() const { return m_error; }
    const QString &reason() const { return m_reason; }
    // The number of the line read last.
    std::int64_t lineNumber() const { return m_reader.lineNumber(); }
    // The last line, cut short, and where it begins; 0 and -1 when there is none.
    std::int64_t cutLine() const { return m_cutLine; }
    qint64 cutOffset() const { return m_cutOffset; }
    // One for each parameter that lines of one program's version lack, read at its default
    // (calls) or not compared (results): "traces of k4call 1.0.0 lack input X of Y; ..."; and
    // one when calls come before any run line.
    const QStringList &warnings() const { return m_warnings; }

private:
    Read refuse(const QString &why);
    Read handPending();
    // Takes a line that no call waits for: what it hands, if anything.
    std::optional<Read> take(k4::TraceLine read);
    // Warns once of each parameter that the line lacks (the frame: a call's, with its defaults).
    void warnLacking(const k4::TraceLine &line, const CallFrame *frame);

    k4::LineReader m_reader;
    QString m_name;
    std::optional<TraceCall> m_pending;  // the call whose result line may come next
    std::optional<k4::TraceLine> m_held; // read, taken at the next call
    TraceCall m_call;
    k4::TraceLine m_fresh;
    QString m_error, m_reason;
    QString m_program; // of the last run line: "k4call 1.0.0"
    bool m_runSeen = false;
    QSet<QString> m_warned;
    QStringList m_warnings;
    std::int64_t m_cutLine = 0;
    qint64 m_cutOffset = -1;
    bool m_ended = false;
};

// Reads the trace line by line (up to `end` when not negative, as LineReader) and holds one call
// at a time. A result line belongs to the call line just before it, with the same sequence
// number and entry. False, with `error` naming the file (`name`) and the line, at the first line
// that is not a trace line or does not make a call. A last line cut short ends the trace before
// it, its number in `cutLine` when given.
bool ReadTrace(QIODevice &in, const QString &name, qint64 end, const TraceVisitor &visit,
               QString &error, std::int64_t *cutLine = nullptr);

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
    // Once the check is done: the last line of the trace, cut short (0: none); once the replay
    // has ended, what it says of the trace's own faults, each naming the file: parameters that
    // its lines lack, a last line cut short.
    std::int64_t cutLine() const { return m_cutLine; }
    QStringList warnings() const;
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
    // The trace is not what the check read: refused, saying where and how many calls were made.
    bool changed(const QString &where);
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
    std::int64_t m_cutLine = 0;
    QStringList m_lacking; // the check's warnings of parameters that lines lack
    ReplayOutcome m_outcome = ReplayOutcome::Refused;
    QString m_error;
};

// Checks the whole trace file at `path` first, streaming (nothing is called when a line is
// wrong or the trace holds no call), then reads it again and makes each call with the recorded
// inputs: into a library from `start`, a fresh one after each run line and restart line. Hands
// every difference from the recording (result code, outputs; not the time or duration) to
// `report` as a line as soon as it is found, then a summary. Refused, with `error`, when the
// file cannot be read or a line is wrong. A replayed call that does not complete ends the replay
// there, as a script, without a summary: NotCompleted, with `error` naming the call and why. A
// trace that changed between the two readings is Refused, `error` saying how many calls were
// made. A last line cut short is left out; `warnings` (when given) then say so, and name each
// parameter that lines lack, read at its default.
ReplayOutcome Replay(const QString &path, const LibraryStart &start, const QSet<QString> &ignored,
                     bool json, const std::function<void(const QByteArray &)> &report,
                     QString &error, QStringList *warnings = nullptr);
