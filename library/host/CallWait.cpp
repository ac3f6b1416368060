/*
 * Reports the end of one step of a call, by output, process end or time limit, through a single
 * callback for a wait that runs an event loop.
 */
#include "CallWait.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace k4 {

void WatchWaitOver(QObject &context, const CallWait::Waiting &waiting, QTimer &limit,
                   const std::function<void(CallWait::Ended)> &over)
{
    const auto done = [over] { over(CallWait::Ended::Done); };
    QObject::connect(&waiting.host, &QProcess::readyReadStandardOutput, &context, [&waiting, over] {
        if (waiting.done())
            over(CallWait::Ended::Done);
    });
    QObject::connect(&waiting.host, &QProcess::finished, &context, done);
    QObject::connect(&waiting.host, &QProcess::readChannelFinished, &context, done);
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &context,
                     [over] { over(CallWait::Ended::TimedOut); });
    // Time already spent counts: with a limit of 2000 and 2300 ms gone, the timer gets 0, not a
    // negative interval.
    if (waiting.limitMs > 0)
        limit.start(int(std::max<qint64>(0, waiting.limitMs - waiting.since.elapsed())));
}

} // namespace k4
