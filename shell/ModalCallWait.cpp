#include "ModalCallWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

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

void ModalCallWait::wait(Waiting &waiting)
{
    if (waiting.over())
        return;
    k4::CallWatcher *const watcher = waiting.watcher();
    const InputDrop drop(watcher);
    bool shown = false;
    {
        QEventLoop loop;
        QTimer indicator;
        QTimer tick;
        indicator.setSingleShot(true);
        // The client moves the step on from the loop's events, and says when it is over.
        waiting.onOver([&loop] { loop.quit(); });
        // The seconds count from the call's start, not from the indicator's: each tick comes at
        // the next whole second of the call.
        tick.setSingleShot(true);
        tick.setTimerType(Qt::PreciseTimer);
        const auto nextSecond = [&] {
            tick.start(int(1000 - waiting.since().elapsed() % 1000));
        };
        QObject::connect(&indicator, &QTimer::timeout, &loop, [&] {
            if (!watcher)
                return;
            shown = true;
            watcher->waitShown(waiting.what(), [&waiting] { waiting.stop(); });
            nextSecond();
        });
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            // Rounded: a timer may fire a moment before its second.
            watcher->waited(int((waiting.since().elapsed() + 500) / 1000));
            nextSecond();
        });
        indicator.start(int(std::max<qint64>(0, k4::kWatcherAfterMs - waiting.since().elapsed())));
        // Paints and timers run; the input that comes meanwhile is dropped.
        loop.exec();
        waiting.onOver(nullptr);
    }
    if (shown)
        watcher->waitEnded();
}

#include "ModalCallWait.moc"
