// The library host's process on Windows: its file, the job that ends what it started, the
// exceptions that end it, the file names it reports in UTF-8.
#include "HostClient.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdint>
#include <iterator>

#include <windows.h>

namespace k4 {

QString HostClient::hostBeside(const QString &executableFolder)
{
    return QDir(executableFolder).absoluteFilePath(QStringLiteral("k4host.exe"));
}

std::unique_ptr<HostProcess> HostClient::spawn(const QString &host, const QStringList &arguments,
                                               const QString &tag, QString &why)
{
    // CreateProcess returns once the process exists. The host puts what it starts into a job of
    // its own, which ends with it.
    auto process = std::make_unique<QProcess>();
    process->setProgram(host);
    process->setArguments(arguments);
    // What the library prints goes where the tool's own messages go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setProcessEnvironment(hostEnvironment(tag));
    process->start();
    if (!process->waitForStarted(-1)) {
        why = process->errorString();
        return nullptr;
    }
    return process;
}

void HostClient::spawnEarly(const QString &, const LibrarySearch &)
{
    // A start returns at once here: the client starts its host when it begins.
}

std::unique_ptr<HostProcess> HostClient::takeEarly(const QString &, const QString &, QString &)
{
    return nullptr;
}

QString HostClient::startError(const HostProcess &)
{
    // A file that cannot be started is told by the start itself.
    return {};
}

void HostClient::letGo()
{
    // The host ends when its input closes; one that does not is ended. A QProcess cannot be let
    // go without killing its process, so the host's end is waited for here.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(1000)) {
        m_process->kill();
        m_process->waitForFinished(1000);
    } else if (m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0) {
        m_tag.clear(); // it ended what its library started itself
    }
    endGroup();
}

QString HostClient::programFolder()
{
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    return QFileInfo(QString::fromWCharArray(path, int(length))).absolutePath();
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
