// The library host's process as the client sees it. On Windows, CreateProcess returns at once and
// Qt's QProcess serves. On Unix QProcess holds its caller until the child's exec (a vfork), so
// the host is cloned instead, which returns as soon as the child exists, and is watched through
// its pipes and a pidfd; the members are QProcess's that the client uses.
#pragma once

#if defined(_WIN32)
#include <QProcess>

namespace k4 {
using HostProcess = QProcess;
} // namespace k4

#else
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace k4 {

class HostProcess final : public QObject {
    Q_OBJECT

public:
    enum ProcessState { NotRunning, Starting, Running };
    enum ExitStatus { NormalExit, CrashExit };
    // What the child reads until its exec (HostProcess_unix.cpp).
    struct ChildImage;

    HostProcess();
    // A host still running is killed and reaped, as QProcess does; letGo() leaves it running.
    ~HostProcess() override;
    HostProcess(const HostProcess &) = delete;
    HostProcess &operator=(const HostProcess &) = delete;

    // Starts `program` as the leader of a process group of its own, its standard input
    // and output our pipes, standard error the caller's. Returns once the child exists: a file
    // that cannot be executed is told by the child's end (errorString()). False (with
    // errorString()) when not even the child could be made.
    bool start(const QString &program, const QStringList &arguments,
               const std::vector<std::string> &environment);
    // Signals come from the event loop from here on; a process started before the application
    // object has none until then.
    void watch();

    ProcessState state() const { return m_pid > 0 && !m_ended ? Running : NotRunning; }
    qint64 processId() const { return m_pid; }
    int exitCode() const { return m_exitCode; }
    ExitStatus exitStatus() const { return m_exitStatus; }
    // Why the host could not be started; empty while nothing says so.
    QString errorString() const { return m_error; }

    QByteArray readAllStandardOutput();
    qint64 write(const char *data, qint64 size);
    // True when bytes came within `msecs` (-1: without a limit).
    bool waitForReadyRead(int msecs);
    bool waitForFinished(int msecs = 30000);
    void closeWriteChannel();
    void kill();
    // The caller goes without waiting: the pipe is closed, so the host ends by itself, and the
    // process is neither killed nor waited for.
    void letGo();

Q_SIGNALS:
    void readyReadStandardOutput();
    void readChannelFinished();
    void finished(int exitCode, k4::HostProcess::ExitStatus exitStatus);

private:
    // Reads what the pipe holds; true when anything came.
    bool readAvailable();
    void flushWrites();
    // Reaps the host when it has ended, and tells it.
    bool lookForEnd();
    // Waits for what `wantEnd` asks, at most `msecs` (-1: no limit).
    bool wait(int msecs, bool wantEnd);
    void closeAll();

    pid_t m_pid = 0;
    int m_in = -1;                       // our end of the host's standard input
    int m_out = -1;                      // our end of the host's standard output
    int m_status = -1;                   // the child's errno when its exec failed
    int m_pidfd = -1;                    // readable when the host ends (-1: the kernel has none)
    std::unique_ptr<ChildImage> m_child; // until the child's exec
    bool m_outEnded = false;
    bool m_ended = false;
    int m_exitCode = 0;
    ExitStatus m_exitStatus = NormalExit;
    QString m_error;
    QByteArray m_received;
    QByteArray m_unwritten;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    std::unique_ptr<QSocketNotifier> m_endNotifier;
    std::unique_ptr<QTimer> m_endPoll; // without a pidfd
};

} // namespace k4
#endif
