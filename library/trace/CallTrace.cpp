#include "CallTrace.h"

#include "NameText.h"
#include "ProcessSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <utility>

namespace k4 {

CallTrace::CallTrace(CommunicationLibrary &library, QIODevice &out,
                     std::function<void(const QString &)> writeFailed, QString name)
    : m_library(library)
    , m_out(out)
    , m_writeFailed(std::move(writeFailed))
    , m_name(std::move(name))
{
}

QString CallTrace::lacking(Line kind, const k4::EntryInfo *entry) const
{
    switch (kind) {
    case Line::Run:
        return QStringLiteral("the line that opens this run and every call of it");
    case Line::Restart:
        return QStringLiteral("the line that tells of the library host's new start and every "
                              "call after it");
    case Line::Call:
    case Line::Result:
        break;
    }
    return QStringLiteral("%1call %2 (%3) and every call after it")
        .arg(kind == Line::Result ? QStringLiteral("the result of ") : QString())
        .arg(m_sequence)
        .arg(k4::NameText(entry->name));
}

void CallTrace::write(const QByteArray &line, Line kind, const k4::EntryInfo *entry)
{
    if (m_failed)
        return;
    // A signal that would end the program waits until the line is written.
    const WholeLine whole;
    // Once more after a short write: the device then either takes the rest or says why not.
    qint64 written = 0;
    for (qint64 got = 0; written < line.size() && (got = m_out.write(line.constData() + written,
                                                                     line.size() - written)) > 0;)
        written += got;
    if (written == line.size())
        return;
    // Evidence that silently stops is worse than none: the operator hears of it, once, and the
    // trace ends with its last whole line rather than with a hole or half a line.
    m_failed = true;
    const QString why = m_out.errorString();
    auto *file = qobject_cast<QFile *>(&m_out);
    bool cut = false;
    if (written > 0)
        cut = !file || !file->resize(file->size() - written);
    QString where = m_name;
    if (where.isEmpty())
        where = file && !file->fileName().isEmpty() ? QDir::toNativeSeparators(file->fileName())
                                                    : QStringLiteral("its device");
    if (m_writeFailed)
        m_writeFailed(
            QStringLiteral("The call trace could not be written to %1 (%2); it lacks %3.%4")
                .arg(where, why, lacking(kind, entry),
                     cut ? QStringLiteral(" Its last line is cut short.") : QString()));
}

void CallTrace::writeRun(const k4::TraceRun &run)
{
    write(k4::RunLine(run), Line::Run);
}

void CallTrace::writeRestart(const QString &reason)
{
    write(k4::RestartLine(reason), Line::Restart);
}

CallResult CallTrace::call(k4::Entry entry, k4::Arguments arguments)
{
    const k4::EntryInfo &info = k4::Info(entry);
    const std::int64_t sequence = ++m_sequence;
    const k4::OfferedSizes offered = k4::OfferedBytesOf(info, arguments);
    write(k4::CallLine(sequence, info, arguments, offered, m_scriptLine), Line::Call, &info);

    const auto start = std::chrono::steady_clock::now();
    const CallResult result = m_library.call(entry, arguments);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();

    write(k4::ResultLine(sequence, info, result, arguments, offered, micros, m_scriptLine),
          Line::Result, &info);
    return result;
}

std::unique_ptr<QFile> OpenTraceFile(const QString &path, QString &error)
{
    auto file = std::make_unique<QFile>(path);
    // A device or a pipe has no end to append at (Qt warns when asked to seek there).
    const QFileInfo info(path);
    const bool special = info.exists() && !info.isFile() && !info.isDir();
    if (file->open(QIODevice::WriteOnly | QIODevice::Unbuffered |
                   (special ? QIODevice::NotOpen : QIODevice::Append)))
        return file;
    error = QStringLiteral("The call trace cannot be written to %1: %2.")
                .arg(QDir::toNativeSeparators(path), file->errorString());
    return nullptr;
}

} // namespace k4
