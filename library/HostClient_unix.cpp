// The library host's process on Unix: its file, its process group, the names of the signals
// that end it, the bytes of the file names it reports.
#include "HostClient.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace k4 {

namespace {

QString CrashName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("segmentation fault");
    case SIGBUS:
        return QStringLiteral("bus error");
    case SIGILL:
        return QStringLiteral("illegal instruction");
    case SIGFPE:
        return QStringLiteral("arithmetic fault");
    case SIGABRT:
        return QStringLiteral("aborted");
    case SIGKILL:
        return QStringLiteral("killed");
    case SIGTERM:
        return QStringLiteral("terminated");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace

QString HostClient::hostBeside(const QString &executableFolder)
{
    return QDir(executableFolder).absoluteFilePath(QStringLiteral("k4host"));
}

void HostClient::formGroup(QProcess &process)
{
    // The host and whatever its library starts form one group, ended together.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void HostClient::endGroup()
{
    // Whatever the library started ends with its process.
    if (m_group > 0)
        ::kill(-m_group, SIGKILL);
}

QString HostClient::faultName() const
{
    if (m_process->exitStatus() != QProcess::CrashExit)
        return {};
    return CrashName(m_process->exitCode());
}

QString HostClient::fileFromHost(const std::string &name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

} // namespace k4
