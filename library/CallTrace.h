#pragma once

#include "UniformLibrary.h"

#include <QString>

#include <cstdint>
#include <memory>

class QFile;
class QIODevice;

// Wraps the library and writes every call into a trace (TraceLines.h): the inputs before the
// call, the result and outputs after it. Each line goes out with one unbuffered write, so that
// a call during which the library crashed or hung is in the trace with its inputs.
class CallTrace final : public UniformLibrary {
public:
    // `out` is open for writing and outlives the trace.
    CallTrace(CommunicationLibrary &library, QIODevice &out);

protected:
    CallResult call(k4::Entry entry, k4::Arguments arguments) override;

private:
    CommunicationLibrary &m_library;
    QIODevice &m_out;
    std::int64_t m_sequence = 0;
};

// The trace file, opened for appending (never truncated) and unbuffered. Null when it cannot be
// opened; `error` then says why, naming the file.
std::unique_ptr<QFile> OpenTraceFile(const QString &path, QString &error);
