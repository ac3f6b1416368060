#include "CallTrace.h"

#include "TraceLines.h"

#include <QDir>
#include <QFile>

#include <chrono>

CallTrace::CallTrace(CommunicationLibrary &library, QIODevice &out)
    : m_library(library)
    , m_out(out)
{
}

CallResult CallTrace::call(k4::Entry entry, k4::Arguments arguments)
{
    const k4::EntryInfo &info = k4::Info(entry);
    const std::int64_t sequence = ++m_sequence;
    const k4::OfferedSizes offered = k4::OfferedBytesOf(info, arguments);
    m_out.write(k4::CallLine(sequence, info, k4::CallInputs(info, arguments, offered)));

    const auto start = std::chrono::steady_clock::now();
    const CallResult result = Dispatch(m_library, entry, arguments);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();

    m_out.write(k4::ResultLine(sequence, info, result,
                               result.missingEntryPoint ? QJsonObject()
                                                        : k4::CallOutputs(info, arguments, offered),
                               micros));
    return result;
}

std::unique_ptr<QFile> OpenTraceFile(const QString &path, QString &error)
{
    auto file = std::make_unique<QFile>(path);
    if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return file;
    error = QStringLiteral("The call trace cannot be written to %1: %2.")
                .arg(QDir::toNativeSeparators(path), file->errorString());
    return nullptr;
}
