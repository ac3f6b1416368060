// A session on Unix: a socket in the user's runtime folder, the folder closed to others, the
// peer's user checked on every connection (SO_PEERCRED on Linux), a lock file held by the
// session's process for its life and removed at its end.
#include "SessionPlace.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace k4::session {

namespace {

// The default is evaluated at the call, so errno must still be the failed call's there; where a
// clean-up comes between, the caller saves it and passes it.
QString SystemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString UserName(uid_t user)
{
    if (const passwd *entry = ::getpwuid(user))
        return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(entry->pw_name)).arg(user);
    return QString::number(user);
}

// A folder that must be the user's alone: made 0700 when missing, else checked.
bool OwnFolder(const QString &path, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("the session folder %1 cannot be made: %2").arg(path, SystemError());
        return false;
    }
    struct stat status {};
    // lstat, not stat: a symbolic link is seen as a link and fails the folder test, instead of
    // passing for the folder it leads to.
    if (::lstat(name.constData(), &status) != 0) {
        error = QStringLiteral("the session folder %1: %2").arg(path, SystemError());
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = QStringLiteral("the session folder %1 is not a folder").arg(path);
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        error = QStringLiteral("the session folder %1 belongs to user %2, not to you (%3): a "
                               "session there is not yours")
                    .arg(path, UserName(status.st_uid), UserName(::geteuid()));
        return false;
    }
    // One bit for group or others is enough to refuse: 0750 & 0077 is 0050, while 0700 gives 0.
    // The mode is reported, not changed.
    if ((status.st_mode & 0077) != 0) {
        error = QStringLiteral("the session folder %1 is open to others (mode %2, not 0700): "
                               "another user could reach its sessions")
                    .arg(path)
                    .arg(status.st_mode & 0777, 4, 8, QChar(u'0'));
        return false;
    }
    return true;
}

bool SocketAddress(const QString &folder, const QString &name, sockaddr_un &address, QString &error)
{
    const QByteArray path =
        QFile::encodeName(QDir(folder).filePath(name + QStringLiteral(".socket")));
    address = {};
    address.sun_family = AF_UNIX;
    // The >= keeps a byte for the closing null, which the zeroed address supplies: of Linux's 108
    // bytes, a path may fill 107.
    if (std::size_t(path.size()) >= sizeof address.sun_path) {
        error = QStringLiteral("the session's socket %1 has a longer path than the system allows "
                               "(%2 bytes)")
                    .arg(QFile::decodeName(path))
                    .arg(sizeof address.sun_path - 1);
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Serves both ends: k4call's socket from ConnectSession blocks, the session's from accept does
// not. send copes by polling on EAGAIN, fill by asking for MSG_DONTWAIT. The channel owns the
// socket.
class SocketChannel final : public Channel {
public:
    explicit SocketChannel(int socket)
        : m_socket(socket)
    {
    }
    ~SocketChannel() override { ::close(m_socket); }

    bool send(const std::vector<std::uint8_t> &bytes) override
    {
        // The socket may take only part of the bytes: with 60000 of 100000 taken, the next round
        // sends 40000 from offset 60000. MSG_NOSIGNAL turns a vanished peer into a false result
        // instead of a SIGPIPE, which by default ends the process.
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t wrote =
                ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd wait{m_socket, POLLOUT, 0};
                ::poll(&wait, 1, -1);
                continue;
            }
            if (wrote <= 0)
                return false;
            sent += std::size_t(wrote);
        }
        return true;
    }

    Got receive(Frame &frame, int ms) override
    {
        // One deadline for the whole wait: woken by a signal or by part of a frame after 200 of
        // 500 ms, it polls for the remaining 300. With 0 it polls without sleeping.
        const auto until = ms < 0 ? 0 : Now() + ms;
        for (;;) {
            // Buffered frames come before the check for the end, so what the peer sent before it
            // closed is still handed out.
            if (take(frame))
                return Got::Frame;
            if (m_broken || m_closed)
                return Got::Closed;
            const int left = ms < 0 ? -1 : int(std::max<std::int64_t>(0, until - Now()));
            pollfd wait{m_socket, POLLIN, 0};
            const int ready = ::poll(&wait, 1, left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                return Got::Timeout;
            if (!fill())
                m_closed = true;
        }
    }

    int socket() const { return m_socket; }

    bool fill() override
    {
        std::uint8_t chunk[65536];
        // Empties the socket until it would block. Bytes read before the peer's end stay in m_in,
        // so after false there may still be frames to take.
        for (;;) {
            const ssize_t got = ::recv(m_socket, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                m_in.insert(m_in.end(), chunk, chunk + got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            m_closed = true;
            return false;
        }
    }

private:
    static std::int64_t Now()
    {
        // Monotonic, so that setting the system's clock cannot stretch or cut a wait. 12 s and
        // 345678901 ns give 12345 ms.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }

    int m_socket;
    bool m_closed = false;
};

QString LockPath(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name + QStringLiteral(".lock"));
}

// Owns the socket, the lock and the lock file, and has to live as long as the session. The
// socket's file stays behind at the end: connecting to it gives ECONNREFUSED, and the next Listen
// removes it.
class SocketListener final : public Listener {
public:
    SocketListener(int socket, int lock, QByteArray lockPath)
        : m_socket(socket)
        , m_lock(lock)
        , m_lockPath(std::move(lockPath))
    {
    }
    ~SocketListener() override
    {
        ::close(m_socket);
        // The lock goes last: a session started meanwhile finds the socket gone. Its file is
        // removed while held, so that none is left behind; a process that opened it before
        // sees that it no longer lies there once it holds it (TakeLock).
        ::unlink(m_lockPath.constData());
        ::close(m_lock);
    }

    int socket() const { return m_socket; }

    std::unique_ptr<Channel> accept(QString &refused) override
    {
        refused.clear();
        // The listening socket does not block, so without a waiting connection this is -1 at once.
        // Close-on-exec keeps the connection out of programs that the session starts, which would
        // otherwise hold it open.
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            return nullptr;
        // Handed back even when `refused` is set, since the caller needs it to tell the peer why.
        // A channel alone is thus no admission: `refused` must be empty too.
        auto channel = std::make_unique<SocketChannel>(connection);
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
            refused = QStringLiteral("the session could not tell whose k4call connected (%1)")
                          .arg(SystemError());
        else if (peer.uid != ::geteuid())
            refused = QStringLiteral("the session belongs to user %1; user %2 may not call "
                                     "through it")
                          .arg(UserName(::geteuid()), UserName(peer.uid));
        return channel;
    }

private:
    int m_socket;
    int m_lock;
    QByteArray m_lockPath;
};

// Whether the lock held on `lock` is the one of the file that lies at `path` now: an ending
// session removes its file before it lets go of it.
bool LockLiesThere(int lock, const QByteArray &path)
{
    struct stat held {};
    struct stat there {};
    // Device and inode together name a file. If a session removed inode 10 and another made inode
    // 11 at this path, a lock on 10 guards nothing. With no file there, stat fails and the answer
    // is false as well.
    return ::fstat(lock, &held) == 0 && ::stat(path.constData(), &there) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

// Opens the session's lock file, made when missing, and takes it. -1 with `taken` set when
// another process holds it, or with `error` saying why it cannot be opened.
int TakeLock(const QByteArray &path, bool &taken, QString &error)
{
    for (;;) {
        // Close-on-exec matters here: a flock belongs to the open file, so a child that inherited
        // the descriptor would keep the session held after its process ended.
        const int lock = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0) {
            error = QStringLiteral("the session's lock %1: %2")
                        .arg(QFile::decodeName(path), SystemError());
            return -1;
        }
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);
            taken = true;
            return -1;
        }
        if (LockLiesThere(lock, path))
            return lock;
        // Taken from a session that removed it meanwhile: the next open makes a new one.
        ::close(lock);
    }
}

class SocketWatch final : public Watch {
public:
    SocketWatch(int socket, std::function<void()> ready)
        : m_notifier(new QSocketNotifier(socket, QSocketNotifier::Read))
    {
        QObject::connect(m_notifier, &QSocketNotifier::activated, std::move(ready));
    }
    ~SocketWatch() override
    {
        // `ready` may destroy this watch while the notifier still delivers its signal, so the
        // notifier is only silenced here and deleted from the event loop. It has no parent that
        // would free it.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    }
    void setEnabled(bool enabled) override { m_notifier->setEnabled(enabled); }

private:
    QSocketNotifier *m_notifier;
};

} // namespace

// The cast is unchecked: ConnectSession and accept make SocketChannels here. The watch borrows the
// socket, so it must go before the channel closes it.
std::unique_ptr<Watch> WatchChannel(Channel &channel, std::function<void()> ready)
{
    return std::make_unique<SocketWatch>(static_cast<SocketChannel &>(channel).socket(),
                                         std::move(ready));
}

std::unique_ptr<Watch> WatchListener(Listener &listener, std::function<void()> ready)
{
    return std::make_unique<SocketWatch>(static_cast<SocketListener &>(listener).socket(),
                                         std::move(ready));
}

QString SessionFolder(QString &error)
{
    QString base = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // A relative path would depend on the current folder, so that two k4calls could seek one
    // session in two places; it counts as unset.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        // A folder of the user's own, checked as the runtime folder's would be.
        const QString own =
            QDir(QDir::tempPath()).filePath(QStringLiteral("k4call-%1").arg(::geteuid()));
        if (!OwnFolder(own, error))
            return {};
        return own;
    }
    const QString folder = QDir(base).filePath(QStringLiteral("k4call"));
    if (!OwnFolder(folder, error))
        return {};
    return folder;
}

std::unique_ptr<Channel> ConnectSession(const QString &folder, const QString &name, bool &missing,
                                        QString &error)
{
    missing = false;
    sockaddr_un address{};
    if (!SocketAddress(folder, name, address, error))
        return nullptr;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        error = QStringLiteral("no socket: %1").arg(SystemError());
        return nullptr;
    }
    int result = 0;
    do {
        result = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int why = errno;
        ::close(socket);
        // No socket file, or one on which nobody listens any more: no session runs. That is an
        // answer rather than an error, so `error` stays untouched.
        if (why == ENOENT || why == ECONNREFUSED) {
            missing = true;
            return nullptr;
        }
        error = QStringLiteral("the session %1 cannot be reached at %2: %3")
                    .arg(name, QFile::decodeName(address.sun_path), SystemError(why));
        return nullptr;
    }
    return std::make_unique<SocketChannel>(socket);
}

std::unique_ptr<Listener> Listen(const QString &folder, const QString &name, bool &taken,
                                 QString &error)
{
    taken = false;
    sockaddr_un address{};
    // Before the lock, so that a name too long fails without leaving a lock file.
    if (!SocketAddress(folder, name, address, error))
        return nullptr;
    const QByteArray lockPath = QFile::encodeName(LockPath(folder, name));
    // Only the lock's holder may remove the socket's file: without this order, a second start
    // would delete the socket of a running session. The removal has to precede bind, which fails
    // while an old file lies there.
    const int lock = TakeLock(lockPath, taken, error);
    if (lock < 0)
        return nullptr;
    // Held: a socket left there is that of a session process that is gone.
    ::unlink(address.sun_path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // bind makes the socket's file with the mode that umask leaves, so it is the owner's alone
    // from the start. The mask is the whole process's and is put back at once.
    const mode_t mask = ::umask(0077);
    const bool bound =
        socket >= 0 &&
        ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::listen(socket, 64) == 0;
    const int why = errno;
    ::umask(mask);
    if (!bound) {
        if (socket >= 0)
            ::close(socket);
        ::unlink(lockPath.constData());
        ::close(lock);
        error = QStringLiteral("the session %1 cannot listen at %2: %3")
                    .arg(name, QFile::decodeName(address.sun_path), SystemError(why));
        return nullptr;
    }
    return std::make_unique<SocketListener>(socket, lock, lockPath);
}

bool SessionHeld(const QString &folder, const QString &name)
{
    const QByteArray lockPath = QFile::encodeName(LockPath(folder, name));
    // No O_CREAT: asking must not make a lock file, and a missing one means that no session holds
    // it.
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    if (lock < 0)
        return false;
    // Tries to take the lock: failure means held, and after a success the close lets go of it
    // again.
    const bool held = ::flock(lock, LOCK_EX | LOCK_NB) != 0;
    ::close(lock);
    return held;
}

bool StartDetached(const QString &program, QStringList arguments, const QString &log,
                   StartedProcess &started, QString &error)
{
    int ready[2];
    // The child writes to ready[1], k4call reads from ready[0]. Both are close-on-exec; the new
    // program gets only the copy on descriptor 3, which dup2 makes without that flag.
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        error = QStringLiteral("no pipe: %1").arg(SystemError());
        return false;
    }
    constexpr int kReadyFile = 3;
    arguments << QStringLiteral("--ready") << QString::number(kReadyFile);
    // argv will point into these arrays, so `words` must be complete before argv is filled and
    // stay unchanged until posix_spawn returns.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray logName = QFile::encodeName(log);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Added to, never emptied: it is the evidence of the sessions of this name before, and a
    // start that finds the session running (taken) must not cut the log that it writes.
    posix_spawn_file_actions_addopen(&actions, 1, logName.constData(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order added: errors follow output into the log, the pipe lands on 3,
    // then everything from 4 up is closed.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyFile);
    // Nothing else of k4call's: a pipe of its caller held open would keep that caller waiting.
    posix_spawn_file_actions_addclosefrom_np(&actions, kReadyFile + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals would survive exec, so the session starts with none blocked and
    // all at their defaults, whatever k4call had set.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // Returns the error number instead of setting errno, hence SystemError(spawned) below.
    const int spawned = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ready[1]);
    if (spawned != 0) {
        ::close(ready[0]);
        error = QStringLiteral("the session's process %1 could not be started: %2")
                    .arg(program, SystemError(spawned));
        return false;
    }
    started.processId = child;
    started.readyHandle = ready[0];
    return true;
}

// Reads to the pipe's end, not to a line break, so it returns only when all write ends are closed.
// For that, StartDetached closes k4call's own copy after the spawn. To be called once per start,
// as it closes the handle.
std::string ReadyLine(StartedProcess &started)
{
    std::string line;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(int(started.readyHandle), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        line.append(chunk, std::size_t(got));
    }
    ::close(int(started.readyHandle));
    started.readyHandle = -1;
    // The session's process runs on in a session of its own: it is reaped here, not waited for.
    ::waitpid(pid_t(started.processId), nullptr, WNOHANG);
    return line;
}

// The handle came through dup2 without close-on-exec. This must be set before the session starts
// its library host, or ReadyLine would wait as long as that host keeps the handle.
void KeepFromChildren(std::intptr_t handle)
{
    ::fcntl(int(handle), F_SETFD, FD_CLOEXEC);
}

// The close is what lets ReadyLine return, so it follows even when a write fails and the line is
// cut short. The handle is gone afterwards.
void TellReady(std::intptr_t handle, const std::string &line)
{
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t wrote = ::write(int(handle), line.data() + sent, line.size() - sent);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        sent += std::size_t(wrote);
    }
    ::close(int(handle));
}

} // namespace k4::session
