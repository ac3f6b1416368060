// The library host's process on Unix: its file, its process group, the signals that end it,
// the bytes of the file names it reports.
#include "HostClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace k4 {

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
    // Also what left the group, and what the host could not end itself (it was killed, or the
    // library ended it at once): each process that inherited the host's tag.
    if (m_tag.isEmpty())
        return;
    const QByteArray mark = '\0' + tagVariable().toLatin1() + '=' + m_tag.toLatin1() + '\0';
    const qint64 self = QCoreApplication::applicationPid();
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        bool number = false;
        const qint64 id = processes.next().section(u'/', -1).toLongLong(&number);
        if (!number || id == self)
            continue;
        QFile environment(processes.filePath() + QStringLiteral("/environ"));
        if (environment.open(QIODevice::ReadOnly) && ('\0' + environment.readAll()).contains(mark))
            ::kill(pid_t(id), SIGKILL);
    }
    m_tag.clear();
}

QString HostClient::tagVariable()
{
    return QStringLiteral("K4_HOST_TAG");
}

std::optional<CallCause> HostClient::crash() const
{
    if (m_process->exitStatus() != QProcess::CrashExit)
        return std::nullopt;
    CallCause cause;
    cause.kind = CallCause::Kind::Crashed;
    cause.signal = m_process->exitCode();
    return cause;
}

QString HostClient::fileFromHost(const std::string &name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

} // namespace k4
