#include "ModalCallWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace {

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
    explicit InputDrop(const k4::CallWatcher *watcher)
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
    const k4::CallWatcher *m_watcher;
};

} // namespace

k4::CallWait::Ended ModalCallWait::wait(const Waiting &waiting)
{
    if (waiting.done())
        return Ended::Done;
    Ended ended = Ended::Done;
    const InputDrop drop(waiting.watcher);
    QEventLoop loop;
    bool shown = false;
    QTimer indicator;
    QTimer tick;
    indicator.setSingleShot(true);
    QTimer limit;
    k4::WatchWaitOver(loop, waiting, limit, [&](Ended how) {
        // The time limit holds even when the host's end comes in the same pass of the loop.
        if (how == Ended::TimedOut)
            ended = how;
        loop.quit();
    });
    // The seconds count from the call's start, not from the indicator's: each tick comes at the
    // next whole second of the call.
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    const auto nextSecond = [&] {
        tick.start(int(1000 - waiting.since.elapsed() % 1000));
    };
    QObject::connect(&indicator, &QTimer::timeout, &loop, [&] {
        if (!waiting.watcher)
            return;
        shown = true;
        waiting.watcher->waitShown(waiting.what, waiting.stop);
        nextSecond();
    });
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // Rounded: a timer may fire a moment before its second.
        waiting.watcher->waited(int((waiting.since.elapsed() + 500) / 1000));
        nextSecond();
    });
    indicator.start(k4::kWatcherAfterMs);
    // Paints and timers run; the input that comes meanwhile is dropped.
    loop.exec();
    if (shown)
        waiting.watcher->waitEnded();
    return ended;
}

#include "ModalCallWait.moc"
