// The library host's process on Windows: its file, the job that ends what it started, the
// exceptions that end it, the file names it reports in UTF-8.
#include "HostClient.h"

#include <QDir>
#include <QProcess>

#include <cstdint>

namespace k4 {

QString HostClient::hostBeside(const QString &executableFolder)
{
    return QDir(executableFolder).absoluteFilePath(QStringLiteral("k4host.exe"));
}

void HostClient::formGroup(QProcess &)
{
    // The host puts what it starts into a job of its own, which ends with it.
}

void HostClient::endGroup()
{
    // The host's job ends what it started with the host itself.
    m_tag.clear();
}

QString HostClient::tagVariable()
{
    return QStringLiteral("K4_HOST_TAG");
}

std::optional<CallCause> HostClient::crash() const
{
    // An exception's code is the status, whatever Qt makes of it.
    if (m_process->exitStatus() != QProcess::CrashExit &&
        std::uint32_t(m_process->exitCode()) < 0x80000000u)
        return std::nullopt;
    CallCause cause;
    cause.kind = CallCause::Kind::Crashed;
    cause.exception = std::uint32_t(m_process->exitCode());
    return cause;
}

QString HostClient::fileFromHost(const std::string &name)
{
    // The host turns the system's file names into UTF-8.
    return QString::fromStdString(name);
}

} // namespace k4
