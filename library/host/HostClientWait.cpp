// The wait for the library host's next frame: a quick answer is waited for without the event
// loop; a longer one in a nested loop that paints and runs timers but drops input, with the
// indicator, its seconds and the call's time limit.
#include "HostClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace k4 {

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

} // namespace

std::optional<HostClient::Frame> HostClient::awaitFrame(const QString &what)
{
    std::optional<Frame> frame = takeFrame();
    if (frame || broken())
        return frame;
    // No event is handled meanwhile: a quick answer neither paints nor takes input.
    QElapsedTimer quick;
    quick.start();
    const auto waiting = [&] {
        return !frame && !broken() && running();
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
    QObject::connect(m_process.get(), &HostProcess::readyReadStandardOutput, &loop, [&] {
        frame = takeFrame();
        if (frame || broken())
            loop.quit();
    });
    QObject::connect(m_process.get(), &HostProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(m_process.get(), &HostProcess::readChannelFinished, &loop, &QEventLoop::quit);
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
        m_watcher->waitShown(what, [this] {
            CallCause stopped;
            stopped.kind = CallCause::Kind::Stopped;
            endProcess(stopped);
        });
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
        endProcess(std::nullopt);
        // Unless the operator ended it first.
        if (!m_ending) {
            CallCause timedOut;
            timedOut.kind = CallCause::Kind::TimedOut;
            timedOut.limitMs = m_timeoutMs;
            m_ending = timedOut;
        }
    });
    if (m_timeoutMs > 0)
        limit.start(int(std::max<qint64>(0, m_timeoutMs - quick.elapsed())));
    // Paints and timers run; the input that comes meanwhile is dropped.
    loop.exec();
    if (!frame && !broken())
        frame = takeFrame(); // the last bytes may have come with the end of the process
    if (shown)
        m_watcher->waitEnded();
    return frame;
}

} // namespace k4

#include "HostClientWait.moc"
