/*
 * Records each library call as two lines sharing one sequence number, the first written before the
 * call is dispatched and the second after it returns. Both go through one write routine, which
 * reports the first failure through the callback and lets the call proceed. The trace file itself
 * is opened separately and handed in as the device.
 */
#include "CallTrace.h"

#include "NameText.h"
#include "TraceLines.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

CallTrace::CallTrace(CommunicationLibrary &library, QIODevice &out,
                     std::function<void(const QString &)> writeFailed)
    : m_library(library)
    , m_out(out)
    , m_writeFailed(std::move(writeFailed))
{
}

void CallTrace::write(const QByteArray &line, std::int64_t sequence, const k4::EntryInfo &entry)
{
    // Cleared so that a nonzero value below stems from these writes, not from an earlier failure
    // elsewhere.
    errno = 0;
    qint64 written = m_out.write(line);
    // A short write tells no reason; the rest, tried once more, fails with the system's own.
    if (written >= 0 && written < line.size() && !m_failed) {
        const qint64 more = m_out.write(line.constData() + written, line.size() - written);
        // A failed retry returns -1, which must count as no bytes rather than lower the total.
        written += std::max<qint64>(more, 0);
    }
    // After the first failure later lines are still attempted, but without a retry or another
    // report.
    if (written == line.size() || m_failed)
        return;
    const QString reason = errno != 0 ? qt_error_string(errno) : m_out.errorString();
    // Evidence that silently stops is worse than none: the operator hears of it, once.
    m_failed = true;
    const auto *file = qobject_cast<const QFile *>(&m_out);
    const QString where =
        file ? QDir::toNativeSeparators(file->fileName()) : QStringLiteral("its device");
    if (m_writeFailed)
        m_writeFailed(QStringLiteral("The call trace could not be written to %1 (%2); it lacks "
                                     "call %3 (%4) and may lack the calls after it.")
                          .arg(where, reason)
                          .arg(sequence)
                          .arg(NameText(entry.name)));
}

CallResult CallTrace::call(k4::Entry entry, k4::Arguments arguments)
{
    const k4::EntryInfo &info = k4::Info(entry);
    const std::int64_t sequence = ++m_sequence;
    const k4::OfferedSizes offered = k4::OfferedBytesOf(info, arguments);
    write(k4::CallLine(sequence, info, arguments, offered), sequence, info);

    // Started after the first line is written, so the time excludes tracing; a steady clock
    // ignores changes of the system time.
    const auto start = std::chrono::steady_clock::now();
    const CallResult result = Dispatch(m_library, entry, arguments);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();

    write(k4::ResultLine(sequence, info, result, arguments, offered, micros), sequence, info);
    return result;
}

std::unique_ptr<QFile> OpenTraceFile(const QString &path, QString &error)
{
    auto file = std::make_unique<QFile>(path);
    // Append mode creates a missing file and keeps the lines of earlier runs.
    if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return file;
    error = QStringLiteral("The call trace cannot be written to %1: %2.")
                .arg(QDir::toNativeSeparators(path), file->errorString());
    return nullptr;
}
