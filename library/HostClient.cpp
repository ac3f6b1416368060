#include "HostClient.h"

#include "NameText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <utility>

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// The indicator appears after this long without an answer.
constexpr int kIndicatorAfterMs = 500;
// A call answered within this long is waited for without the event loop: no window can tell,
// and input made meanwhile comes as if made right after.
constexpr qint64 kQuickWaitMs = 5;
constexpr qint64 kLookNs = 300'000;

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::NativeGesture:
    // A window closed meanwhile would take the dialog that waits with it.
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// While it lives, every input event of the application is dropped, except the indicator's.
class InputDrop final : public QObject {
    Q_OBJECT

public:
    explicit InputDrop(const CallWatcher *watcher)
        : m_watcher(watcher)
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->installEventFilter(this);
    }

    // Input that came in meanwhile is handled now, while it is still dropped, and not after.
    ~InputDrop() override { QCoreApplication::processEvents(); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        return IsInput(event->type()) && !(m_watcher && m_watcher->takesInput(receiver));
    }

private:
    const CallWatcher *m_watcher;
};

#if defined(_WIN32)
QString CrashName(int code)
{
    const auto exception = std::uint32_t(code);
    struct Named {
        std::uint32_t code;
        const char *name;
    };
    static constexpr Named kNames[] = {
        {0xC0000005, "access violation"},
        {0xC00000FD, "stack overflow"},
        {0xC0000094, "integer division by zero"},
        {0xC000008E, "floating-point division by zero"},
        {0xC000001D, "illegal instruction"},
        {0xC0000096, "privileged instruction"},
        {0xC0000006, "in-page error"},
        {0xC0000409, "stack buffer overrun"},
        {0xC0000374, "heap corruption"},
        {0x80000003, "breakpoint"},
        {0xC0000420, "assertion failure"},
    };
    const QString hex =
        QStringLiteral("0x%1").arg(QString::number(exception, 16).toUpper(), 8, u'0');
    for (const Named &named : kNames) {
        if (named.code == exception)
            return QStringLiteral("%1, %2").arg(QLatin1String(named.name), hex);
    }
    return QStringLiteral("exception %1").arg(hex);
}
#else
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
#endif

bool EndedByFault(const QProcess &process)
{
#if defined(_WIN32)
    // An exception's code is the status, whatever Qt makes of it.
    return process.exitStatus() == QProcess::CrashExit ||
           std::uint32_t(process.exitCode()) >= 0x80000000u;
#else
    return process.exitStatus() == QProcess::CrashExit;
#endif
}

QString Gone()
{
    return QStringLiteral("Connections that the library held are gone; the next call starts it "
                          "again.");
}

QString Bytes(std::uint32_t count)
{
    return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
}

CallResult NotCompleted(const QString &text)
{
    CallResult result;
    result.notCompleted = text.toStdString();
    return result;
}

// The host's file names are the system's own bytes; on Windows it turns them into UTF-8.
QString FileFromHost(const std::string &name)
{
#if defined(_WIN32)
    return QString::fromStdString(name);
#else
    return QFile::decodeName(QByteArray::fromStdString(name));
#endif
}

} // namespace

QString HostClient::hostBeside(const QString &executableFolder)
{
#if defined(_WIN32)
    return QDir(executableFolder).absoluteFilePath(QStringLiteral("k4host.exe"));
#else
    return QDir(executableFolder).absoluteFilePath(QStringLiteral("k4host"));
#endif
}

HostClient::Outcome HostClient::start(const QString &host, const LibrarySearch &search,
                                      std::unique_ptr<CallWatcher> watcher,
                                      const LibraryEvents *events, int timeoutMs)
{
    std::unique_ptr<HostClient> client = begin(host, search, std::move(watcher), events, timeoutMs);
    const QString failure = client->waitUntilReady();
    // On failure the local client is destroyed here, so an Outcome holds either a client or a
    // failure text.
    if (!failure.isEmpty())
        return {nullptr, failure};
    return {std::move(client), {}};
}

std::unique_ptr<HostClient> HostClient::begin(const QString &host, const LibrarySearch &search,
                                              std::unique_ptr<CallWatcher> watcher,
                                              const LibraryEvents *events, int timeoutMs)
{
    std::unique_ptr<HostClient> client(new HostClient(
        host, search.candidates(), search.systemSearchPath, std::move(watcher), events));
    client->m_search = search;
    client->m_timeoutMs = timeoutMs;
    client->m_starting = true;
    // Launch::Loaded means only that the process runs; whether the library loaded is known once
    // launch() has read the Ready frame.
    client->m_begun = client->startProcess(client->m_startFailure) == Launch::Loaded;
    return client;
}

QString HostClient::waitUntilReady()
{
    // Clearing the flag makes the wait happen once; later callers get the stored text, which is
    // empty after a successful load.
    if (!std::exchange(m_starting, false))
        return m_startFailure;
    if (!m_begun)
        return m_startFailure; // the host itself could not be started
    QString why;
    switch (launch(why)) {
    case Launch::Loaded:
        m_startFailure.clear();
        break;
    case Launch::NotLoaded:
        m_startFailure = m_search.failureText();
        break;
    case Launch::NoHost:
        m_startFailure = why;
        break;
    case Launch::Ended:
        m_startFailure =
            m_search.failureText() +
            QStringLiteral("\n\nThe library's process ended while loading it (%1).").arg(why);
        break;
    }
    return m_startFailure;
}

HostClient::HostClient(QString host, QStringList files, bool searchByName,
                       std::unique_ptr<CallWatcher> watcher, const LibraryEvents *events)
    : m_host(std::move(host))
    , m_files(std::move(files))
    , m_arguments(m_files)
    , m_watcher(std::move(watcher))
    , m_events(events)
{
    // The searched name goes into m_arguments but not into m_files, because launch() uses m_files
    // to tell files given by full path from one found by name.
    if (searchByName)
        m_arguments << QStringLiteral("--search") << LibrarySearch::fileName();
}

HostClient::~HostClient()
{
    // The end that follows is the tool's own, not one to tell.
    QObject::disconnect(m_endWatch);
    if (!running())
        return;
    // The host ends when its input closes; one that does not is ended.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(1000)) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    endGroup();
}

bool HostClient::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

HostClient::Launch HostClient::startProcess(QString &why)
{
    forget();
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_host);
    m_process->setArguments(m_arguments);
    // What the library prints goes where the tool's own messages go.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#if !defined(_WIN32)
    // The host and whatever its library starts form one group, ended together.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    m_process->start();
    if (!m_process->waitForStarted(-1)) {
        why = QStringLiteral("The library host %1 could not be started: %2")
                  .arg(QDir::toNativeSeparators(m_host), m_process->errorString());
        forget();
        return Launch::NoHost;
    }
    m_group = m_process->processId();
    return Launch::Loaded;
}

HostClient::Launch HostClient::launch(QString &why)
{
    // A host begun early is already loading; any other is started now.
    if (!std::exchange(m_begun, false)) {
        if (const Launch started = startProcess(why); started != Launch::Loaded)
            return started;
    }
    const std::optional<Frame> frame =
        awaitFrame(QStringLiteral("loading ") + LibrarySearch::fileName());
    k4::host::Ready ready;
    if (frame) {
        k4::host::Reader payload(reinterpret_cast<const std::uint8_t *>(frame->payload.data()),
                                 std::size_t(frame->payload.size()));
        if (frame->kind != k4::host::Message::Ready || !k4::host::DecodeReady(payload, ready))
            m_broken = true;
    }
    if (!frame || m_broken) {
        why = endReason();
        return Launch::Ended;
    }
    const QString path = FileFromHost(ready.text);
    // A file of the tool's own folders was handed over by its full path and counts wherever the
    // tool was started; only what the system's search found by name may not come from the
    // working directory.
    if (!ready.loaded || (!m_files.contains(path) && !LibrarySearch::acceptsFoundByName(path))) {
        endProcess(false);
        m_process->waitForFinished(-1);
        forget();
        return Launch::NotLoaded;
    }
    m_path = path;
    m_exportNames = ready.exportNames;
    m_endWatch = QObject::connect(m_process.get(), &QProcess::finished, m_process.get(),
                                  [this] { noticeEnd(); });
    if (m_events)
        m_events->hostStarted({m_process->processId(), m_path, m_launchedBefore});
    m_launchedBefore = true;
    return Launch::Loaded;
}

CallResult HostClient::call(k4::Entry entry, k4::Arguments arguments)
{
    if (m_inCall)
        return NotCompleted(
            QStringLiteral("%1 was not called: another call was still waiting for the library.")
                .arg(NameText(k4::Info(entry).name)));
    lookForEnd();
    CallResult result;
    {
        const QScopedValueRollback inCall(m_inCall, true);
        result = makeCall(entry, arguments);
    }
    // The host may have ended right after it answered, while the call still waited for events.
    noticeEnd();
    return result;
}

CallResult HostClient::makeCall(k4::Entry entry, k4::Arguments arguments)
{
    const k4::EntryInfo &info = k4::Info(entry);
    const QString name = NameText(info.name);
    if (m_starting) {
        if (const QString failure = waitUntilReady(); !failure.isEmpty())
            return NotCompleted(QStringLiteral("%1 was not called: %2").arg(name, failure));
    }
    if (!running()) {
        QString why;
        const Launch launched = launch(why);
        if (launched == Launch::NotLoaded)
            why = QStringLiteral("it could not load %1").arg(LibrarySearch::fileName());
        if (launched != Launch::Loaded)
            return NotCompleted(
                QStringLiteral("%1 was not called: the library's process could not be started "
                               "again (%2).")
                    .arg(name, why));
    }

    m_request.clear();
    k4::host::Offered offered{};
    k4::host::EncodeCall(info, arguments, m_request, offered);
    m_process->write(reinterpret_cast<const char *>(m_request.data()), qint64(m_request.size()));
    const std::optional<Frame> frame = awaitFrame(name);
    if (frame) {
        k4::host::Reader payload(reinterpret_cast<const std::uint8_t *>(frame->payload.data()),
                                 std::size_t(frame->payload.size()));
        if (frame->kind == k4::host::Message::Returned) {
            CallResult result;
            if (k4::host::DecodeReturned(info, arguments, offered, payload, result))
                return result;
        } else if (frame->kind == k4::host::Message::Overrun) {
            k4::host::Overrun overrun;
            if (k4::host::DecodeOverrun(payload, overrun) && overrun.parameter < info.params.size())
                return overrunResult(info, overrun);
        }
        m_broken = true;
    }
    const QString how = endReason();
    const QString text =
        QStringLiteral("%1 did not complete: the library's process ended (%2).\n\n%3")
            .arg(name, how, Gone());
    tellEnded(how, text, false);
    return NotCompleted(text);
}

CallResult HostClient::overrunResult(const k4::EntryInfo &entry, const k4::host::Overrun &overrun)
{
    const QString what =
        QStringLiteral("%1 the %2 bytes offered for its %3")
            .arg(overrun.before ? QStringLiteral("before") : QStringLiteral("beyond"),
                 QString::number(overrun.offered), NameText(entry.params[overrun.parameter].name));
    if (!overrun.trapped)
        return NotCompleted(QStringLiteral("%1 wrote %2 %3; nothing it returned is used.")
                                .arg(NameText(entry.name), Bytes(overrun.beyond), what));
    // The host ends right after it has said so.
    if (!m_process->waitForFinished(2000))
        endProcess(false);
    forget();
    const QString text = QStringLiteral("%1 went at least %2 %3 and was stopped there; "
                                        "nothing it returned is used.\n\nThe library's process "
                                        "has ended. %4")
                             .arg(NameText(entry.name), Bytes(overrun.beyond), what, Gone());
    tellEnded(QStringLiteral("stopped where it wrote outside what it was offered"), text, false);
    return NotCompleted(text);
}

std::optional<HostClient::Frame> HostClient::awaitFrame(const QString &what)
{
    std::optional<Frame> frame = takeFrame();
    if (frame || m_broken)
        return frame;
    // No event is handled meanwhile: a quick answer neither paints nor takes input.
    QElapsedTimer quick;
    quick.start();
    const auto waiting = [&] {
        return !frame && !m_broken && running();
    };
    // The first moments by looking without sleeping: most calls end within them, and a
    // sleeping tool wakes late.
    while (waiting() && quick.nsecsElapsed() < kLookNs) {
        m_process->waitForReadyRead(0);
        frame = takeFrame();
    }
    while (waiting() && quick.elapsed() < kQuickWaitMs) {
        m_process->waitForReadyRead(int(std::max<qint64>(1, kQuickWaitMs - quick.elapsed())));
        frame = takeFrame();
    }
    if (!waiting())
        return frame;

    const InputDrop drop(m_watcher.get());
    QEventLoop loop;
    bool shown = false;
    QTimer indicator;
    QTimer tick;
    indicator.setSingleShot(true);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, &loop, [&] {
        frame = takeFrame();
        if (frame || m_broken)
            loop.quit();
    });
    QObject::connect(m_process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(m_process.get(), &QProcess::readChannelFinished, &loop, &QEventLoop::quit);
    // The seconds count from the call's start, not from the indicator's: each tick comes at the
    // next whole second of the call.
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    const auto nextSecond = [&] {
        tick.start(int(1000 - quick.elapsed() % 1000));
    };
    QObject::connect(&indicator, &QTimer::timeout, &loop, [&] {
        if (!m_watcher)
            return;
        shown = true;
        m_watcher->waitShown(what, [this] { endProcess(true); });
        nextSecond();
    });
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // Rounded: a timer may fire a moment before its second.
        m_watcher->waited(int((quick.elapsed() + 500) / 1000));
        nextSecond();
    });
    indicator.start(kIndicatorAfterMs);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [this] {
        endProcess(false);
        m_endedByTimeout = true;
    });
    if (m_timeoutMs > 0)
        limit.start(int(std::max<qint64>(0, m_timeoutMs - quick.elapsed())));
    // Paints and timers run; the input that comes meanwhile is dropped.
    loop.exec();
    if (!frame && !m_broken)
        frame = takeFrame(); // the last bytes may have come with the end of the process
    if (shown)
        m_watcher->waitEnded();
    return frame;
}

// Takes one whole frame from the bytes received so far. An empty result means that more bytes are
// needed, unless m_broken is set: then the header was unreadable and the stream cannot be followed
// further.
std::optional<HostClient::Frame> HostClient::takeFrame()
{
    m_received += m_process->readAllStandardOutput();
    if (m_received.size() < qsizetype(k4::host::kFrameHeader))
        return std::nullopt;
    k4::host::Message kind{};
    std::uint32_t length = 0;
    if (!k4::host::ReadHeader(reinterpret_cast<const std::uint8_t *>(m_received.constData()), kind,
                              length)) {
        m_broken = true;
        return std::nullopt;
    }
    const qsizetype whole = qsizetype(k4::host::kFrameHeader) + qsizetype(length);
    // Nothing is removed from m_received until the frame is complete: with 4 of 10 payload bytes
    // there, the next try reads the same header again.
    if (m_received.size() < whole)
        return std::nullopt;
    Frame frame{kind, m_received.mid(qsizetype(k4::host::kFrameHeader), qsizetype(length))};
    // Bytes after this frame stay for the next one; the payload is a QByteArray of its own, which
    // the removal does not change.
    m_received.remove(0, whole);
    return frame;
}

QString HostClient::endReason()
{
    QString reason;
    if (m_process->state() != QProcess::NotRunning) {
        reason = m_broken ? QStringLiteral("it sent a message that does not fit the call")
                          : QStringLiteral("it closed its pipe");
        endProcess(false);
        m_process->waitForFinished(-1);
    } else {
        reason = howEnded();
    }
    forget();
    return reason;
}

QString HostClient::howEnded() const
{
    if (m_endedByOperator)
        return QStringLiteral("ended by the operator");
    if (m_endedByTimeout)
        return QStringLiteral("ended after the %1 s allowed for a call")
            .arg(QString::number(m_timeoutMs / 1000.0));
    if (EndedByFault(*m_process))
        return CrashName(m_process->exitCode());
    if (m_process->exitCode() == k4::host::kPipeClosedExit)
        return QStringLiteral("the library closed the pipe through which its process answers "
                              "the tool, as closing its standard streams or every descriptor "
                              "does; exit status %1")
            .arg(m_process->exitCode());
    return QStringLiteral("exit status %1").arg(m_process->exitCode());
}

void HostClient::lookForEnd()
{
    if (m_inCall || m_starting || !m_process)
        return;
    m_process->waitForFinished(0);
    noticeEnd();
}

void HostClient::noticeEnd()
{
    // A host still loading is told by its start.
    if (m_inCall || m_starting || !m_process || m_process->state() != QProcess::NotRunning)
        return;
    const QString how = howEnded();
    QObject::disconnect(m_endWatch);
    // This may run in the process object's own signal: it goes once control is back in the
    // event loop.
    m_process.release()->deleteLater();
    forget();
    tellEnded(how,
              QStringLiteral("The library's process ended (%1) while no call was waiting for "
                             "it.\n\n%2")
                  .arg(how, Gone()),
              true);
}

void HostClient::tellEnded(const QString &how, const QString &text, bool outsideCall) const
{
    if (m_events)
        m_events->hostEnded({how, text, outsideCall});
}

void HostClient::endProcess(bool byOperator)
{
    if (!running())
        return;
    m_endedByOperator = byOperator;
    endGroup();
    m_process->kill();
}

void HostClient::endGroup()
{
#if defined(_WIN32)
    // The host's job ends what it started with the host itself.
#else
    // Whatever the library started ends with its process.
    if (m_group > 0)
        ::kill(-m_group, SIGKILL);
#endif
}

void HostClient::forget()
{
    QObject::disconnect(m_endWatch);
    endGroup();
    m_group = 0;
    m_process.reset();
    m_received.clear();
    m_broken = false;
    m_endedByOperator = false;
    m_endedByTimeout = false;
}

#include "HostClient.moc"
