// The library host's process on Unix: cloned without vfork's wait, so that the caller does not wait
// for the child's exec, and without copying the caller's memory, which a fork of a program with
// Qt's libraries loaded takes half a millisecond for; its end seen through a pidfd.
#include "HostProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace k4 {

namespace {

// Without a pidfd the end is looked for this often.
constexpr int kEndPollMs = 20;
// A host's output ends with its process, which is given this long to end, so that its status
// tells why (a library that closed the pipe and goes on is told as such after it).
constexpr int kEndAfterOutputMs = 1000;

// Above the standard descriptors, so that moving them onto 0 and 1 in the child never takes one
// for the other.
int AboveStandard(int descriptor)
{
    if (descriptor < 0 || descriptor > 2)
        return descriptor;
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    close(descriptor);
    return moved;
}

bool MakePipe(int (&ends)[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ends[0] = AboveStandard(ends[0]);
    ends[1] = AboveStandard(ends[1]);
    return ends[0] >= 0 && ends[1] >= 0;
}

void CloseIf(int &descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

// A write into the pipe of a host that ended fails with EPIPE; the SIGPIPE it raises, which
// would end the tool, is taken here (unless one was pending before).
ssize_t WriteWithoutSignal(int descriptor, const char *data, std::size_t size)
{
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE);
    ssize_t written;
    do {
        written = ::write(descriptor, data, size);
    } while (written < 0 && errno == EINTR);
    const int error = errno;
    if (written < 0 && error == EPIPE && !wasPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// Hosts let go that may not have been reaped yet: each start and each letting go reaps those that
// ended meanwhile, so that no ended host is kept as a zombie for long.
std::vector<pid_t> g_letGo;

void ReapLetGo()
{
    std::erase_if(g_letGo, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// The child's own stack until its exec: it shares the caller's memory, not its stack.
constexpr std::size_t kChildStack = 64 * 1024;

} // namespace

// What the child reads until its exec.
struct HostProcess::ChildImage {
    std::vector<QByteArray> argumentBytes;
    std::vector<std::string> environmentBytes;
    std::vector<char *> argv;
    std::vector<char *> envp;
    const char *file = nullptr;
    char *const *arguments = nullptr;
    char *const *variables = nullptr;
    int input = -1;
    int output = -1;
    int status = -1;
    std::unique_ptr<char[]> stack;
};

namespace {

// The child, in the caller's memory until its exec (the caller goes on meanwhile: no vfork): bare
// system calls only, through syscall(), which the caller bound, on what the caller made for it.
// Only a failing call writes errno, the caller's thread's: that is an exec that fails, whose
// number the child passes on.
#if defined(__GNUC__)
// Its frame lies on a stack of heap memory: a sanitizer's marks for it would stay on that memory.
__attribute__((no_sanitize_address))
#endif
int RunChild(void *argument)
{
    const auto &child = *static_cast<const HostProcess::ChildImage *>(argument);
    syscall(SYS_setpgid, 0, 0);
    if (syscall(SYS_dup3, child.input, STDIN_FILENO, 0) < 0 ||
        syscall(SYS_dup3, child.output, STDOUT_FILENO, 0) < 0)
        syscall(SYS_exit_group, 127);
    syscall(SYS_execve, child.file, child.arguments, child.variables);
    const int error = errno;
    syscall(SYS_write, child.status, &error, sizeof error);
    syscall(SYS_exit_group, 127);
    return 127;
}

} // namespace

namespace {

// The images of children let go before their exec: never freed, since such a child may still
// read one; held from here, they are memory kept on purpose, not lost.
std::vector<HostProcess::ChildImage *> &KeptForChildren()
{
    static auto *kept = new std::vector<HostProcess::ChildImage *>;
    return *kept;
}

} // namespace

HostProcess::HostProcess() = default;

HostProcess::~HostProcess()
{
    if (state() == Running) {
        kill();
        waitForFinished(-1);
    }
    closeAll();
}

bool HostProcess::start(const QString &program, const QStringList &arguments,
                        const std::vector<std::string> &environment)
{
    // Everything the child needs is made before the clone, and kept until the child has left
    // this memory: it shares it until its exec and makes bare system calls only.
    auto image = std::make_unique<ChildImage>();
    image->argumentBytes.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        image->argumentBytes.push_back(QFile::encodeName(argument));
    image->environmentBytes.assign(environment.begin(), environment.end());
    for (QByteArray &bytes : image->argumentBytes)
        image->argv.push_back(bytes.data());
    image->argv.push_back(nullptr);
    for (std::string &variable : image->environmentBytes)
        image->envp.push_back(variable.data());
    image->envp.push_back(nullptr);
    image->stack.reset(new char[kChildStack]);

    ReapLetGo();
    int input[2] = {-1, -1}, output[2] = {-1, -1}, status[2] = {-1, -1};
    if (!MakePipe(input) || !MakePipe(output) || !MakePipe(status)) {
        m_error = QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        for (int *end : {&input[0], &input[1], &output[0], &output[1], &status[0], &status[1]})
            CloseIf(*end);
        return false;
    }
    // syscall() and errno used once now, so that the child finds both bound and never enters
    // the loader.
    syscall(SYS_getpid);
    [[maybe_unused]] const int bound = errno;
    image->file = image->argv[0];
    image->arguments = image->argv.data();
    image->variables = image->envp.data();
    image->input = input[0];
    image->output = output[1];
    image->status = status[1];
    // The child begins with every signal blocked, so that no handler of the tool runs in it
    // before its exec; the host unblocks them itself.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t child =
        clone(RunChild, image->stack.get() + kChildStack, CLONE_VM | SIGCHLD, image.get());
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    CloseIf(input[0]);
    CloseIf(output[1]);
    CloseIf(status[1]);
    if (child < 0) {
        m_error = QStringLiteral("clone: %1").arg(QString::fromLocal8Bit(std::strerror(forkError)));
        for (int *end : {&input[1], &output[0], &status[0]})
            CloseIf(*end);
        return false;
    }
    // Also here, so that the group exists before anyone signals it, whichever runs first.
    setpgid(child, child);
    m_pid = child;
    m_in = input[1];
    m_out = output[0];
    m_status = status[0];
    m_child = std::move(image);
    fcntl(m_status, F_SETFL, O_NONBLOCK);
    fcntl(m_in, F_SETFL, O_NONBLOCK);
    fcntl(m_out, F_SETFL, O_NONBLOCK);
#if defined(SYS_pidfd_open)
    m_pidfd = int(syscall(SYS_pidfd_open, child, 0));
#endif
    return true;
}

void HostProcess::watch()
{
    if (m_pid <= 0 || m_readable)
        return;
    m_readable = std::make_unique<QSocketNotifier>(m_out, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, [this] {
        if (readAvailable())
            Q_EMIT readyReadStandardOutput();
        lookForEnd();
    });
    m_readable->setEnabled(!m_outEnded);
    m_writable = std::make_unique<QSocketNotifier>(m_in, QSocketNotifier::Write);
    m_writable->setEnabled(!m_unwritten.isEmpty());
    connect(m_writable.get(), &QSocketNotifier::activated, this, [this] { flushWrites(); });
    if (m_pidfd >= 0) {
        m_endNotifier = std::make_unique<QSocketNotifier>(m_pidfd, QSocketNotifier::Read);
        connect(m_endNotifier.get(), &QSocketNotifier::activated, this, [this] { lookForEnd(); });
    } else {
        m_endPoll = std::make_unique<QTimer>();
        connect(m_endPoll.get(), &QTimer::timeout, this, [this] { lookForEnd(); });
        m_endPoll->start(kEndPollMs);
    }
}

QByteArray HostProcess::readAllStandardOutput()
{
    readAvailable();
    return std::exchange(m_received, {});
}

bool HostProcess::readAvailable()
{
    if (m_out < 0 || m_outEnded)
        return false;
    bool came = false;
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(m_out, chunk, sizeof chunk);
        if (got > 0) {
            m_received.append(chunk, qsizetype(got));
            came = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The end of the host's output.
        m_outEnded = true;
        if (m_readable)
            m_readable->setEnabled(false);
        if (m_pidfd >= 0) {
            pollfd end{m_pidfd, POLLIN, 0};
            while (poll(&end, 1, kEndAfterOutputMs) < 0 && errno == EINTR) {
            }
        }
        lookForEnd();
        Q_EMIT readChannelFinished();
        break;
    }
    return came;
}

qint64 HostProcess::write(const char *data, qint64 size)
{
    if (m_in < 0)
        return -1;
    m_unwritten.append(data, qsizetype(size));
    flushWrites();
    return size;
}

void HostProcess::flushWrites()
{
    while (!m_unwritten.isEmpty() && m_in >= 0) {
        const ssize_t put =
            WriteWithoutSignal(m_in, m_unwritten.constData(), std::size_t(m_unwritten.size()));
        if (put > 0) {
            m_unwritten.remove(0, qsizetype(put));
        } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            // The host is gone: its end is told as such.
            m_unwritten.clear();
        }
    }
    if (m_writable)
        m_writable->setEnabled(!m_unwritten.isEmpty());
}

bool HostProcess::lookForEnd()
{
    if (m_pid <= 0 || m_ended)
        return m_ended;
    int status = 0;
    pid_t reaped;
    do {
        reaped = waitpid(m_pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return false;
    m_ended = true;
    // What the host sent before it ended is read before its end is told, as its last words.
    while (readAvailable()) {
    }
    if (reaped < 0) {
        m_exitStatus = CrashExit;
        m_exitCode = SIGKILL;
    } else if (WIFSIGNALED(status)) {
        m_exitStatus = CrashExit;
        m_exitCode = WTERMSIG(status);
    } else {
        m_exitStatus = NormalExit;
        m_exitCode = WEXITSTATUS(status);
    }
    int error = 0;
    if (m_status >= 0 && ::read(m_status, &error, sizeof error) == ssize_t(sizeof error))
        m_error = QString::fromLocal8Bit(std::strerror(error));
    for (QSocketNotifier *notifier : {m_readable.get(), m_writable.get(), m_endNotifier.get()}) {
        if (notifier)
            notifier->setEnabled(false);
    }
    if (m_endPoll)
        m_endPoll->stop();
    Q_EMIT finished(m_exitCode, m_exitStatus);
    return true;
}

bool HostProcess::wait(int msecs, bool wantEnd)
{
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    for (;;) {
        flushWrites();
        if (!wantEnd && readAvailable()) {
            Q_EMIT readyReadStandardOutput();
            return true;
        }
        if (lookForEnd())
            return wantEnd;
        pollfd watched[3];
        nfds_t count = 0;
        if (m_out >= 0 && !m_outEnded)
            watched[count++] = {m_out, POLLIN, 0};
        if (m_pidfd >= 0)
            watched[count++] = {m_pidfd, POLLIN, 0};
        if (!m_unwritten.isEmpty() && m_in >= 0)
            watched[count++] = {m_in, POLLOUT, 0};
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        int timeout = left < 0 ? -1 : int(std::min<qint64>(left, 1 << 30));
        if (m_pidfd < 0 && (timeout < 0 || timeout > kEndPollMs))
            timeout = kEndPollMs;
        if (poll(watched, count, timeout) < 0 && errno != EINTR)
            return false;
        // Output that a host's end would stall is read while its end is waited for.
        if (wantEnd)
            readAvailable();
    }
}

bool HostProcess::waitForReadyRead(int msecs)
{
    return wait(msecs, false);
}

bool HostProcess::waitForFinished(int msecs)
{
    return m_pid > 0 && wait(msecs, true);
}

void HostProcess::closeWriteChannel()
{
    m_unwritten.clear();
    m_writable.reset();
    CloseIf(m_in);
}

void HostProcess::kill()
{
    if (state() == Running)
        ::kill(m_pid, SIGKILL);
}

void HostProcess::letGo()
{
    if (state() == Running)
        g_letGo.push_back(m_pid);
    m_pid = 0;
    closeAll();
    ReapLetGo();
}

void HostProcess::closeAll()
{
    // What the child reads goes once the child has left it: ended, or its exec done (the status
    // pipe, closed on exec, reads its end). A child still before its exec keeps it, for good.
    if (m_child) {
        char unused = 0;
        if (!m_ended && !(m_status >= 0 && ::read(m_status, &unused, 1) == 0))
            KeptForChildren().push_back(m_child.release());
        m_child.reset();
    }
    m_readable.reset();
    m_writable.reset();
    m_endNotifier.reset();
    m_endPoll.reset();
    for (int *descriptor : {&m_in, &m_out, &m_status, &m_pidfd})
        CloseIf(*descriptor);
}

} // namespace k4
