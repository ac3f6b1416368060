#pragma once

#include "UniformLibrary.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QFile;
class QIODevice;

// Wraps the library and writes every call into a trace (TraceLines.h): the inputs before the
// call, the result and outputs after it. Each line goes out with one unbuffered write, so that
// a call during which the library crashed or hung is in the trace with its inputs.
class CallTrace final : public UniformLibrary {
public:
    // `out` is open for writing and outlives the trace. `writeFailed` is told once, with a text
    // naming the trace and the call from which it is incomplete, when a line cannot be written;
    // the calls go on all the same.
    CallTrace(CommunicationLibrary &library, QIODevice &out,
              std::function<void(const QString &)> writeFailed = {});

protected:
    CallResult call(k4::Entry entry, k4::Arguments arguments) override;

private:
    void write(const QByteArray &line, std::int64_t sequence, const k4::EntryInfo &entry);

    CommunicationLibrary &m_library;
    QIODevice &m_out;
    std::function<void(const QString &)> m_writeFailed;
    bool m_failed = false;
    std::int64_t m_sequence = 0;
};

// The trace file, opened for appending (never truncated) and unbuffered. Null when it cannot be
// opened; `error` then says why, naming the file.
std::unique_ptr<QFile> OpenTraceFile(const QString &path, QString &error);
