// A session on Windows: a named pipe whose access list names only the user who started it,
// created as the first instance of its name (which is the session's lock), the peer's user
// checked on every connection; overlapped reads whose events the event loop watches.
#include "SessionPlace.h"

#include "QuotedArgument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QWinEventNotifier>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace k4::session {

namespace {

// The default argument is read at the moment of the call, so this must run before another system
// call replaces the thread's last error. Where the system has no text for a code the number stands
// in, as in "error 5". The text is trimmed because system messages end with a line break.
QString SystemError(DWORD error = GetLastError())
{
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message =
        text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("error %1").arg(error);
    LocalFree(text);
    return message;
}

// The user of a process's token, as its SID's bytes.
QByteArray TokenUserSid(HANDLE token)
{
    // Asked twice: the first call fails by design and only reports the size, the second fills the
    // buffer. If no size comes back, the second call fails too and the result is empty.
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(int(size), '\0');
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    const auto *user = reinterpret_cast<const TOKEN_USER *>(buffer.constData());
    // The SID that TOKEN_USER points to lies inside the local buffer, so its bytes are copied out
    // before the buffer goes.
    return QByteArray(static_cast<const char *>(user->User.Sid), int(GetLengthSid(user->User.Sid)));
}

// Empty when the token cannot be opened or read; OwnerOnly turns that into ok() == false, so no
// pipe is made without a known user.
QByteArray OwnSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const QByteArray sid = TokenUserSid(token);
    CloseHandle(token);
    return sid;
}

// For messages and listings. Comparisons use the SID's bytes, since two unreadable SIDs would both
// read "(unknown)" here.
QString SidText(const QByteArray &sid)
{
    wchar_t *text = nullptr;
    if (sid.isEmpty() || !ConvertSidToStringSidW(PSID(sid.constData()), &text))
        return QStringLiteral("(unknown)");
    const QString named = QString::fromWCharArray(text);
    LocalFree(text);
    return named;
}

// The pipe's name: the folder's own, so that two folders (two test runs) never meet.
std::wstring PipeName(const QString &folder, const QString &name)
{
    // Cleaned and lowered first, because Windows paths ignore case: "C:/Run/k4call" and
    // "c:/run//k4call" give the same 16 hex digits. The listening and the connecting side both
    // derive the name here, so a change makes sessions already running unreachable.
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(folder).toLower().toUtf8(),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(16);
    return (QStringLiteral("\\\\.\\pipe\\k4call-%1-%2").arg(QString::fromLatin1(hash), name))
        .toStdWString();
}

// One end of a connected pipe, used by the session and by k4call alike; it owns the handle. From
// construction on one overlapped read is kept outstanding: startRead() issues it, fill() moves its
// bytes to m_in and issues the next, and receive() waits on its event between attempts to take a
// frame.
class PipeChannel final : public Channel {
public:
    explicit PipeChannel(HANDLE pipe)
        : m_pipe(pipe)
    {
        // Manual-reset events: a finished read stays signalled for the watch and for receive()
        // alike until startRead() resets it. Writes have an event of their own, so that a send
        // never mistakes the outstanding read for its own completion.
        m_read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        startRead();
    }
    ~PipeChannel() override
    {
        // The system writes into m_chunk and m_read until the read is over, so the cancelled read
        // is waited for before the members are freed. CancelIo reaches only requests issued by the
        // calling thread, so a channel must be destroyed on the thread that reads from it.
        CancelIo(m_pipe);
        if (m_pending) {
            DWORD got = 0;
            GetOverlappedResult(m_pipe, &m_read, &got, TRUE);
        }
        CloseHandle(m_pipe);
        CloseHandle(m_read.hEvent);
        CloseHandle(m_write.hEvent);
    }

    HANDLE readEvent() const { return m_read.hEvent; }
    HANDLE pipe() const { return m_pipe; }

    // Blocks until the bytes are all written, even though the handle is overlapped: a pending
    // write is waited for, and a partial one continues from where it stopped. False means the
    // connection failed, possibly after part of the bytes went out.
    bool send(const std::vector<std::uint8_t> &bytes) override
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            DWORD wrote = 0;
            ResetEvent(m_write.hEvent);
            if (!WriteFile(m_pipe, bytes.data() + sent, DWORD(bytes.size() - sent), &wrote,
                           &m_write)) {
                if (GetLastError() != ERROR_IO_PENDING ||
                    !GetOverlappedResult(m_pipe, &m_write, &wrote, TRUE))
                    return false;
            }
            if (wrote == 0)
                return false;
            sent += wrote;
        }
        return true;
    }

    // A negative time waits without limit, and 0 only polls. Frames already buffered are handed
    // out before a closed connection is reported, so the peer's last words are not lost.
    Got receive(Frame &frame, int ms) override
    {
        const ULONGLONG until = ms < 0 ? 0 : GetTickCount64() + ULONGLONG(ms);
        for (;;) {
            if (take(frame))
                return Got::Frame;
            if (m_broken || m_closed)
                return Got::Closed;
            // Worked out anew in each round, since a wake may bring only part of a frame. With 50
            // ms from tick 1000 the limit is 1050: at tick 1030 there are 20 ms left, at 1060
            // there are 0, where a plain subtraction would wrap to a huge wait.
            const DWORD left =
                ms < 0 ? INFINITE : DWORD(until > GetTickCount64() ? until - GetTickCount64() : 0);
            if (WaitForSingleObject(m_read.hEvent, left) == WAIT_TIMEOUT)
                return Got::Timeout;
            fill();
        }
    }

    // Collects what has arrived without waiting and returns false once the connection is closed.
    // It loops because the read that startRead() issues may complete at once; it returns when one
    // is still incomplete.
    bool fill() override
    {
        while (m_pending && !m_closed) {
            DWORD got = 0;
            if (!GetOverlappedResult(m_pipe, &m_read, &got, FALSE)) {
                if (GetLastError() == ERROR_IO_INCOMPLETE)
                    return true;
                // ERROR_MORE_DATA still delivers bytes, so it is handled as data; any other
                // failure ends the connection.
                if (GetLastError() != ERROR_MORE_DATA) {
                    m_pending = false;
                    m_closed = true;
                    break;
                }
            }
            m_pending = false;
            m_in.insert(m_in.end(), m_chunk, m_chunk + got);
            startRead();
        }
        return !m_closed;
    }

private:
    // m_pending stays true even when ReadFile finishes at once, because the result is still
    // collected through GetOverlappedResult in fill(). Called only when no read is outstanding, as
    // m_chunk and m_read serve one at a time.
    void startRead()
    {
        ResetEvent(m_read.hEvent);
        m_pending = true;
        if (!ReadFile(m_pipe, m_chunk, sizeof m_chunk, nullptr, &m_read) &&
            GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA) {
            m_pending = false;
            m_closed = true;
            // No read will signal the event any more, so it is set by hand: the watch and
            // receive() then wake and find the channel closed.
            SetEvent(m_read.hEvent);
        }
    }

    HANDLE m_pipe;
    OVERLAPPED m_read{};
    OVERLAPPED m_write{};
    std::uint8_t m_chunk[65536];
    bool m_pending = false;
    bool m_closed = false;
};

// An access list that names the user alone: no one else may open the pipe.
class OwnerOnly {
public:
    OwnerOnly()
    {
        m_sid = OwnSid();
        // For a SID of 28 bytes this is 8 + 12 + 28 = 48. ACCESS_ALLOWED_ACE already counts the
        // SID's first four bytes, so the list has four to spare.
        const DWORD size = DWORD(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + m_sid.size());
        m_acl.resize(size);
        auto *acl = reinterpret_cast<ACL *>(m_acl.data());
        // Full access also covers creating further instances of the pipe, which accept() needs
        // after the first one. The descriptor keeps a pointer to m_acl's buffer and m_attributes
        // one to m_descriptor, so the object must stay in place: a copy would point into the
        // original.
        m_ok = !m_sid.isEmpty() && InitializeAcl(acl, size, ACL_REVISION) &&
               AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, PSID(m_sid.data())) &&
               InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
               SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE);
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    bool ok() const { return m_ok; }
    SECURITY_ATTRIBUTES *attributes() { return &m_attributes; }
    const QByteArray &sid() const { return m_sid; }

private:
    QByteArray m_sid;
    QByteArray m_acl;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_ok = false;
};

// Keeps one unconnected instance of the pipe waiting. When a client connects, accept() hands that
// instance to a PipeChannel and makes another under the same name. It takes over the handle of the
// first instance from Listen().
class PipeListener final : public Listener {
public:
    PipeListener(std::wstring name, HANDLE first)
        : m_name(std::move(name))
        , m_instance(first)
    {
        m_connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        waitForConnection();
    }
    ~PipeListener() override
    {
        if (m_instance != INVALID_HANDLE_VALUE) {
            CancelIo(m_instance);
            CloseHandle(m_instance);
        }
        CloseHandle(m_connect.hEvent);
    }

    HANDLE connectEvent() const { return m_connect.hEvent; }

    // Never waits, so callers loop until it returns null. A refused peer still gets a channel,
    // with the reason in `refused`, so that the caller can tell it why before dropping it.
    std::unique_ptr<Channel> accept(QString &refused) override
    {
        refused.clear();
        if (m_instance == INVALID_HANDLE_VALUE)
            return nullptr;
        DWORD ignored = 0;
        if (!m_connected && !GetOverlappedResult(m_instance, &m_connect, &ignored, FALSE))
            return nullptr;
        // From here the channel owns the old instance. It stays open while the next is created, so
        // the name, which is the session's lock, is not free in between. The next one must not ask
        // to be the first instance, or its creation would fail.
        auto channel = std::make_unique<PipeChannel>(m_instance);
        refused = PeerRefusal(m_instance);
        m_instance = CreateNamedPipeW(
            m_name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, m_security.attributes());
        waitForConnection();
        return channel;
    }

private:
    // Goes from the pipe to the client's process, its token and that token's user. Empty means the
    // peer is accepted; a user that cannot be determined is refused like a foreign one.
    QString PeerRefusal(HANDLE pipe) const
    {
        ULONG processId = 0;
        HANDLE process = nullptr;
        HANDLE token = nullptr;
        QByteArray sid;
        if (GetNamedPipeClientProcessId(pipe, &processId) &&
            (process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) &&
            OpenProcessToken(process, TOKEN_QUERY, &token))
            sid = TokenUserSid(token);
        if (token)
            CloseHandle(token);
        if (process)
            CloseHandle(process);
        if (sid.isEmpty())
            return QStringLiteral("the session could not tell whose k4call connected (%1)")
                .arg(SystemError());
        if (sid != m_security.sid())
            return QStringLiteral("the session belongs to user %1; user %2 may not call "
                                  "through it")
                .arg(SidText(m_security.sid()), SidText(sid));
        return {};
    }

    void waitForConnection()
    {
        m_connected = false;
        ResetEvent(m_connect.hEvent);
        if (m_instance == INVALID_HANDLE_VALUE)
            return;
        if (!ConnectNamedPipe(m_instance, &m_connect)) {
            // A client may connect between the creation of the instance and this call. Then no
            // overlapped operation starts and nothing would signal the event, so the flag and the
            // event are set here; accept() checks the flag before it asks for a result.
            if (GetLastError() == ERROR_PIPE_CONNECTED) {
                m_connected = true;
                SetEvent(m_connect.hEvent);
            }
        }
    }

    std::wstring m_name;
    HANDLE m_instance;
    OVERLAPPED m_connect{};
    bool m_connected = false;
    mutable OwnerOnly m_security;
};

// Runs a callback from the Qt event loop when an event is signalled. The event belongs to the
// channel or listener, so the watch must be destroyed or disabled before that goes.
class EventWatch final : public Watch {
public:
    EventWatch(HANDLE event, std::function<void()> ready)
        : m_notifier(new QWinEventNotifier(event))
    {
        QObject::connect(m_notifier, &QWinEventNotifier::activated, std::move(ready));
    }
    ~EventWatch() override
    {
        // The watch may be destroyed from within its own callback, so the notifier is silenced at
        // once but deleted only when control is back in the event loop.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    }
    void setEnabled(bool enabled) override { m_notifier->setEnabled(enabled); }

private:
    QWinEventNotifier *m_notifier;
};

// The lock of a session is the first instance of its pipe: its name is held while it lives.
HANDLE FirstInstance(const std::wstring &name, OwnerOnly &security)
{
    return CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, security.attributes());
}

} // namespace

// The cast is unchecked: the channel must be a PipeChannel, as those from ConnectSession() and
// accept() are.
std::unique_ptr<Watch> WatchChannel(Channel &channel, std::function<void()> ready)
{
    return std::make_unique<EventWatch>(static_cast<PipeChannel &>(channel).readEvent(),
                                        std::move(ready));
}

std::unique_ptr<Watch> WatchListener(Listener &listener, std::function<void()> ready)
{
    return std::make_unique<EventWatch>(static_cast<PipeListener &>(listener).connectEvent(),
                                        std::move(ready));
}

QString SessionFolder(QString &error)
{
    // The runtime folder when one is given (the tests give their own), else the user's local
    // application data, which the system keeps to the user.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative path counts as not given, since it would mean a different folder in each working
    // directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        error = QStringLiteral("no folder for sessions: LOCALAPPDATA is not set");
        return {};
    }
    const QString folder = QDir(base).filePath(QStringLiteral("k4call"));
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("the session folder %1 cannot be made")
                    .arg(QDir::toNativeSeparators(folder));
        return {};
    }
    return folder;
}

// Null with `missing` set means that no such session exists, and `error` is then left alone; other
// failures fill `error`. A busy pipe is tried up to 100 times with waits of up to 100 ms, so about
// 10 seconds at most.
std::unique_ptr<Channel> ConnectSession(const QString &folder, const QString &name, bool &missing,
                                        QString &error)
{
    missing = false;
    const std::wstring pipe = PipeName(folder, name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const HANDLE handle = CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return std::make_unique<PipeChannel>(handle);
        const DWORD why = GetLastError();
        if (why == ERROR_FILE_NOT_FOUND) {
            missing = true;
            return nullptr;
        }
        if (why == ERROR_PIPE_BUSY) {
            // Every instance is taken for a moment: the session makes the next one.
            WaitNamedPipeW(pipe.c_str(), 100);
            continue;
        }
        error = why == ERROR_ACCESS_DENIED
                    ? QStringLiteral("the session %1 belongs to another user").arg(name)
                    : QStringLiteral("the session %1 cannot be reached: %2")
                          .arg(name, SystemError(why));
        return nullptr;
    }
    error = QStringLiteral("the session %1 does not take a connection").arg(name);
    return nullptr;
}

// Null with `taken` set means that the name is already held, which is no error and leaves `error`
// alone. Creating the first instance both tests and takes the lock in one step, so two starts at
// once cannot both win.
std::unique_ptr<Listener> Listen(const QString &folder, const QString &name, bool &taken,
                                 QString &error)
{
    taken = false;
    OwnerOnly security;
    if (!security.ok()) {
        error = QStringLiteral("the session's access list cannot be made: %1").arg(SystemError());
        return nullptr;
    }
    const std::wstring pipe = PipeName(folder, name);
    const HANDLE first = FirstInstance(pipe, security);
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        if (why == ERROR_ACCESS_DENIED || why == ERROR_PIPE_BUSY) {
            taken = true;
            return nullptr;
        }
        error = QStringLiteral("the session %1 cannot listen: %2").arg(name, SystemError(why));
        return nullptr;
    }
    return std::make_unique<PipeListener>(pipe, first);
}

bool SessionHeld(const QString &folder, const QString &name)
{
    const std::wstring pipe = PipeName(folder, name);
    // Looks without connecting, so the session sees no client. The wait is 1 ms because 0 would
    // stand for the pipe's default time. Only a name that is not found counts as free: a session
    // whose instances are all busy is still held.
    return WaitNamedPipeW(pipe.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND;
}

// Starts the session's process with a pipe for its first report: the child gets the write end
// through --ready, and the read end is left in started.readyHandle for ReadyLine(), which must
// close it.
bool StartDetached(const QString &program, QStringList arguments, const QString &log,
                   StartedProcess &started, QString &error)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readyRead = nullptr;
    HANDLE readyWrite = nullptr;
    if (!CreatePipe(&readyRead, &readyWrite, &inherited, 0)) {
        error = QStringLiteral("no pipe: %1").arg(SystemError());
        return false;
    }
    // The pipe was made with both ends inheritable; only the write end is meant for the child.
    SetHandleInformation(readyRead, HANDLE_FLAG_INHERIT, 0);
    const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherited, OPEN_EXISTING, 0, nullptr);
    // Added to, never emptied: it is the evidence of the sessions of this name before, and a
    // start that finds the session running (taken) must not cut the log that it writes.
    const HANDLE output =
        CreateFileW(reinterpret_cast<const wchar_t *>(log.utf16()), FILE_APPEND_DATA | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited, OPEN_ALWAYS,
                    0, nullptr);
    // An inherited handle has the same value in the child, so its number on the command line is
    // enough.
    arguments << QStringLiteral("--ready")
              << QString::number(qulonglong(reinterpret_cast<std::uintptr_t>(readyWrite)));
    std::wstring commandLine;
    for (const QString &word : QStringList{program + QStringLiteral(".exe")} + arguments)
        commandLine += k4::QuotedArgument(word.toStdWString()) + L' ';
    // Only these handles go to the session's process: a pipe of k4call's caller held open would
    // keep that caller waiting.
    HANDLE handles[] = {input, output, readyWrite};
    SIZE_T size = 0;
    // This first call only reports the size needed. The list keeps a pointer to `handles`, so both
    // must live until it is deleted.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    QByteArray list(int(size), '\0');
    auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    if (InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                  sizeof handles, nullptr, nullptr))
        startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP |
                        (startup.lpAttributeList ? EXTENDED_STARTUPINFO_PRESENT : 0);
    // Out of k4call's job where it may, so that the session outlives what started k4call.
    bool created = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                  flags | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr,
                                  &startup.StartupInfo, &process);
    // A job that does not allow breaking away makes the first attempt fail, so it is repeated
    // inside the job. If the cause was another one, this attempt fails as well and its error is
    // the one reported.
    if (!created)
        created = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags,
                                 nullptr, nullptr, &startup.StartupInfo, &process);
    // Read before the clean-up below, whose calls may replace the last error.
    const DWORD why = GetLastError();
    if (startup.lpAttributeList)
        DeleteProcThreadAttributeList(attributes);
    CloseHandle(input);
    CloseHandle(output);
    // The child must hold the only write end: with this copy open, ReadyLine() would never see the
    // end of the pipe, even if the child died.
    CloseHandle(readyWrite);
    if (!created) {
        CloseHandle(readyRead);
        error = QStringLiteral("the session's process %1 could not be started: %2")
                    .arg(QDir::toNativeSeparators(program), SystemError(why));
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    started.processId = process.dwProcessId;
    started.readyHandle = reinterpret_cast<std::intptr_t>(readyRead);
    return true;
}

// Reads until the writing end is closed, not just to a line break, so a long failure text arrives
// whole. A process that ends without a report gives an empty string. The handle is used up here,
// so call this once for each start.
std::string ReadyLine(StartedProcess &started)
{
    const HANDLE ready = reinterpret_cast<HANDLE>(started.readyHandle);
    std::string line;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(ready, chunk, sizeof chunk, &got, nullptr) && got > 0)
        line.append(chunk, got);
    CloseHandle(ready);
    started.readyHandle = -1;
    return line;
}

// The session's write end came by inheritance and is itself inheritable. RunSessionServer() calls
// this before the library starts, since a child process holding a copy would keep ReadyLine()
// waiting.
void KeepFromChildren(std::intptr_t handle)
{
    SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
}

// Closing the handle is what completes the message for ReadyLine(), so this can be called only
// once.
void TellReady(std::intptr_t handle, const std::string &line)
{
    const HANDLE ready = reinterpret_cast<HANDLE>(handle);
    DWORD wrote = 0;
    WriteFile(ready, line.data(), DWORD(line.size()), &wrote, nullptr);
    CloseHandle(ready);
}

// The users that the pipe's access list allows, as SID text. Empty when the pipe cannot be opened
// or its list cannot be read; entries other than plain allow entries are passed over.
QStringList PipeAccessList(const QString &folder, const QString &name)
{
    QStringList users;
    const HANDLE pipe = CreateFileW(PipeName(folder, name).c_str(), READ_CONTROL, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return users;
    // Points into `descriptor`, so it is not freed by itself and is valid only until the
    // descriptor is.
    ACL *acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                        nullptr, &descriptor) == ERROR_SUCCESS &&
        acl) {
        for (DWORD i = 0; i < acl->AceCount; ++i) {
            void *entry = nullptr;
            if (!GetAce(acl, i, &entry))
                continue;
            const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(entry);
            if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            // The SID is stored in place: SidStart is its first four bytes, and its real length
            // comes from GetLengthSid.
            const PSID sid = PSID(&allowed->SidStart);
            users << SidText(QByteArray(static_cast<const char *>(sid), int(GetLengthSid(sid))));
        }
    }
    if (descriptor)
        LocalFree(descriptor);
    CloseHandle(pipe);
    return users;
}

// In the same form as the entries of PipeAccessList(), so the two can be compared.
QString OwnUser()
{
    return SidText(OwnSid());
}

} // namespace k4::session
