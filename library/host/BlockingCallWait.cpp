// A wait for the library host with no event loop: the host's output is waited for in short
// slices, and at each the watcher, its seconds and the time limit are asked.
#include "CallWait.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

namespace k4 {

namespace {

// Ctrl+C, counted by a signal handler, is acted on within this long.
constexpr qint64 kSliceMs = 50;

} // namespace

CallWait::Ended BlockingCallWait::wait(const Waiting &waiting)
{
    bool shown = false;
    int secondsTold = 0;
    Ended ended = Ended::Done;
    while (!waiting.done()) {
        const qint64 elapsed = waiting.since.elapsed();
        if (waiting.limitMs > 0 && elapsed >= waiting.limitMs) {
            ended = Ended::TimedOut;
            break;
        }
        if (waiting.watcher) {
            if (!shown && elapsed >= kWatcherAfterMs) {
                shown = true;
                waiting.watcher->waitShown(waiting.what, waiting.stop);
            }
            if (shown && elapsed / 1000 > secondsTold) {
                secondsTold = int(elapsed / 1000);
                waiting.watcher->waited(secondsTold);
            }
            if (shown)
                waiting.watcher->stillWaiting();
        }
        if (waiting.done())
            break;
        qint64 slice = kSliceMs;
        if (waiting.limitMs > 0)
            slice = std::min(slice, waiting.limitMs - elapsed);
        if (waiting.watcher && !shown)
            slice = std::min(slice, kWatcherAfterMs - elapsed);
        // A host that ended is told by the same wait: it returns at once then.
        if (waiting.host.state() != QProcess::NotRunning)
            waiting.host.waitForReadyRead(int(std::max<qint64>(1, slice)));
    }
    if (shown)
        waiting.watcher->waitEnded();
    return ended;
}

} // namespace k4
