// A wait for the library host with no event loop: the host's output is waited for in short
// slices, and at each the watcher is told of the wait and its seconds, and asked whether the
// operator stops it.
#include "CallWait.h"

#include <QElapsedTimer>

#include <algorithm>

namespace k4 {

namespace {

// Ctrl+C, counted by a signal handler, is acted on within this long.
constexpr qint64 kSliceMs = 50;

} // namespace

void BlockingCallWait::wait(Waiting &waiting)
{
    CallWatcher *const watcher = waiting.watcher();
    bool shown = false;
    int secondsTold = 0;
    while (!waiting.over()) {
        const qint64 elapsed = waiting.since().elapsed();
        if (watcher) {
            if (!shown && elapsed >= kWatcherAfterMs) {
                shown = true;
                watcher->waitShown(waiting.what(), [&waiting] { waiting.stop(); });
            }
            if (shown && elapsed / 1000 > secondsTold) {
                secondsTold = int(elapsed / 1000);
                watcher->waited(secondsTold);
            }
            if (shown)
                watcher->stillWaiting();
        }
        qint64 slice = kSliceMs;
        if (watcher && !shown)
            slice = std::min(slice, kWatcherAfterMs - elapsed);
        waiting.block(int(std::max<qint64>(1, slice)));
    }
    if (shown)
        watcher->waitEnded();
}

} // namespace k4
