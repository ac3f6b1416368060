#pragma once

#include "CallWatcher.h"

#include <QString>

#include <functional>

class QElapsedTimer;
class QObject;
class QProcess;
class QTimer;

namespace k4 {

// How a front end waits for the library host once the client's quick look found no answer: the
// client sends a call and asks its wait to return when the answer came or the host ended, or
// when the call's time ran out. k4test's waits run a nested event loop that drops input
// (shell/ModalCallWait); BlockingCallWait runs none, for k4call and whatever installs no wait.
class CallWait {
public:
    enum class Ended { Done, TimedOut };

    struct Waiting {
        QProcess &host;             // its output and its end wake the wait
        std::function<bool()> done; // holds once the answer came, the host ended or broke off
        const QElapsedTimer &since; // the call's start: the limit and the seconds count from it
        int limitMs;                // the call's time limit from `since`; 0: none
        QString what;               // what is waited for, as the watcher names it
        CallWatcher *watcher;       // may be null
        std::function<void()> stop; // ends the host as the operator asks
    };

    virtual ~CallWait() = default;
    virtual Ended wait(const Waiting &waiting) = 0;
};

// Waits in slices of the host's output without an event loop, asking the watcher at each slice.
class BlockingCallWait final : public CallWait {
public:
    Ended wait(const Waiting &waiting) override;
};

// For a wait that runs an event loop: `over` is called, within `context`, when the answer came
// or the host ended (Done) or when `limit`, started here for the call's time limit, ran out.
void WatchWaitOver(QObject &context, const CallWait::Waiting &waiting, QTimer &limit,
                   const std::function<void(CallWait::Ended)> &over);

// After this long without an answer the watcher is told of the wait.
inline constexpr int kWatcherAfterMs = 500;

} // namespace k4
