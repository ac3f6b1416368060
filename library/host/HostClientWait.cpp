// The wait for the library host's next frame: a quick answer is waited for here, without any
// event; a longer one by the front end's wait (CallWait), and the time limit ends the host.
#include "HostClient.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

namespace k4 {

namespace {

// A call answered within this long is waited for without the front end's wait: no window can
// tell, and input made meanwhile comes as if made right after.
constexpr qint64 kQuickWaitMs = 5;
constexpr qint64 kLookNs = 300'000;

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

    const CallWait::Waiting waitingFor{*m_process,
                                       [&] {
                                           if (!frame && !broken())
                                               frame = takeFrame();
                                           return !waiting();
                                       },
                                       quick,
                                       m_timeoutMs,
                                       what,
                                       m_watcher.get(),
                                       [this] {
                                           CallCause stopped;
                                           stopped.kind = CallCause::Kind::Stopped;
                                           endProcess(stopped);
                                       }};
    if (m_wait->wait(waitingFor) == CallWait::Ended::TimedOut && running()) {
        endProcess(std::nullopt);
        // Unless the operator ended it first.
        if (!m_ending) {
            CallCause timedOut;
            timedOut.kind = CallCause::Kind::TimedOut;
            timedOut.limitMs = m_timeoutMs;
            m_ending = timedOut;
        }
        m_process->waitForFinished(-1);
    }
    if (!frame && !broken() && m_process)
        frame = takeFrame(); // the last bytes may have come with the end of the process
    return frame;
}

} // namespace k4
