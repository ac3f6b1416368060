#pragma once

#include "CommunicationLibrary.h"
#include "TraceLines.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QFile;
class QIODevice;

namespace k4 {

// Wraps the library and writes every call into a trace (TraceLines.h): the inputs before the
// call, the result and outputs after it. Each line goes out with one unbuffered write, so that
// a call during which the library crashed or hung is in the trace with its inputs. A line is in
// the trace whole or not at all: what a full disk let through of it is taken back.
class CallTrace final : public CommunicationLibrary {
public:
    // `out` is open for writing and outlives the trace; `name` names it in the message (by
    // default the file's name). `writeFailed` is told once, with a text naming the trace and the
    // first call it lacks, when a line cannot be written; the trace then writes nothing more, so
    // that it never holds a hole, and the calls go on.
    CallTrace(CommunicationLibrary &library, QIODevice &out,
              std::function<void(const QString &)> writeFailed = {}, QString name = {});

    // The line that opens a run, before its first call.
    void writeRun(const k4::TraceRun &run);
    // The line that tells of a library host that ended outside a call and was started again
    // (`reason`: why it ended), before the next call.
    void writeRestart(const QString &reason);
    // The line of the script whose calls follow, written into their lines; 0: none.
    void setScriptLine(std::int64_t line) { m_scriptLine = line; }
    // Whether every line so far was written whole.
    bool intact() const { return !m_failed; }

protected:
    CallResult call(k4::Entry entry, k4::Arguments arguments) override;

private:
    enum class Line { Run, Restart, Call, Result };
    void write(const QByteArray &line, Line kind, const k4::EntryInfo *entry = nullptr);
    // What the trace lacks when this line cannot be written.
    QString lacking(Line kind, const k4::EntryInfo *entry) const;

    CommunicationLibrary &m_library;
    QIODevice &m_out;
    std::function<void(const QString &)> m_writeFailed;
    QString m_name;
    bool m_failed = false;
    std::int64_t m_sequence = 0;
    std::int64_t m_scriptLine = 0;
};

// The trace file, opened for appending (never truncated) and unbuffered. Null when it cannot be
// opened; `error` then says why, naming the file.
std::unique_ptr<QFile> OpenTraceFile(const QString &path, QString &error);

} // namespace k4
