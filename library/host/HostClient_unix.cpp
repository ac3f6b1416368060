// The library host's process on Unix: its file, its process group, the signals that end it,
// the bytes of the file names it reports.
#include "HostClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

extern char **environ;

namespace k4 {

QString HostClient::hostBeside(const QString &executableFolder)
{
    return QDir(executableFolder).absoluteFilePath(QStringLiteral("k4host"));
}

namespace {

// The host that spawnEarly() started, until a client takes it.
struct EarlyHost {
    QString host;
    QString file;
    QString tag;
    std::unique_ptr<HostProcess> process;
    // Not taken: it ends by itself when the tool goes.
    ~EarlyHost()
    {
        if (process)
            process->letGo();
    }
};

EarlyHost &Early()
{
    static EarlyHost early;
    return early;
}

} // namespace

std::unique_ptr<HostProcess> HostClient::spawn(const QString &host, const QStringList &arguments,
                                               const QString &tag, QString &why)
{
    // The host and whatever its library starts form one group, ended together; the fork returns
    // before the host's exec, which QProcess would wait for.
    // The environment of hostEnvironment(), copied from this process's own as it is where the
    // library's search path needs no change (the usual case: Qt's environment takes some 100 µs
    // at the top of main).
    const QByteArray searchPath = LibrarySearch::searchPathVariable().toLatin1() + '=';
    const QByteArray tagged = (tagVariable() + u'=').toLatin1();
    std::vector<std::string> environment;
    bool made = false;
    for (char **entry = environ; *entry && !made; ++entry) {
        if (std::strncmp(*entry, searchPath.constData(), std::size_t(searchPath.size())) == 0) {
            environment.clear();
            for (const QString &variable : hostEnvironment(tag).toStringList())
                environment.push_back(variable.toLocal8Bit().toStdString());
            made = true;
        } else if (std::strncmp(*entry, tagged.constData(), std::size_t(tagged.size())) != 0) {
            environment.emplace_back(*entry); // a tag inherited from a host above is replaced
        }
    }
    if (!made)
        environment.push_back(tagged.toStdString() + tag.toStdString());
    auto process = std::make_unique<HostProcess>();
    if (!process->start(host, arguments, environment)) {
        why = process->errorString();
        return nullptr;
    }
    if (QCoreApplication::instance())
        process->watch();
    return process;
}

void HostClient::spawnEarly(const QString &host, const LibrarySearch &search)
{
    EarlyHost &early = Early();
    const QString file = search.find().file;
    // None found: the client's own start tells that.
    if (early.process || file.isEmpty())
        return;
    QString why;
    early.tag = newTag();
    early.process = spawn(host, {QDir::toNativeSeparators(file)}, early.tag, why);
    early.host = host;
    early.file = file;
}

std::unique_ptr<HostProcess> HostClient::takeEarly(const QString &host, const QString &file,
                                                   QString &tag)
{
    EarlyHost &early = Early();
    if (!early.process)
        return nullptr;
    if (early.host != host || early.file != file) {
        // The tool starts another: this one is not kept loading a library for no one.
        early.process->letGo();
        early.process.reset();
        return nullptr;
    }
    tag = early.tag;
    early.process->watch();
    return std::move(early.process);
}

QString HostClient::startError(const HostProcess &process)
{
    return process.errorString();
}

void HostClient::letGo()
{
    // A host that has ended already left what its library started to the client.
    if (m_process->waitForFinished(0)) {
        if (m_process->exitStatus() != HostProcess::NormalExit || m_process->exitCode() != 0)
            endGroup();
        return;
    }
    // Its input closed, the host unloads the library and ends what it started (its lifeline
    // forces both after a grace period), without the tool waiting for it.
    m_process->letGo();
}

QString HostClient::programFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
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
    if (m_process->exitStatus() != HostProcess::CrashExit)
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
