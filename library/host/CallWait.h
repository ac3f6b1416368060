#pragma once

#include "CallWatcher.h"

#include <QString>

#include <functional>

class QElapsedTimer;

namespace k4 {

// How a caller that wants a call's result before it goes on waits for the library host, once
// the client's quick look found no answer. The client moves the call on by the host's events
// (its output, its end, the time limit) in whatever event loop runs, or by Waiting::block()
// without one; a wait only decides how the program passes the time meanwhile and what the
// operator sees. k4test and k4monitor wait in a nested event loop that drops input
// (shell/ModalCallWait); BlockingCallWait runs no event loop, for k4call and whatever installs no
// wait.
class CallWait {
public:
    // One step of a call that a wait waits for: the library's loading or the call's answer.
    class Waiting {
    public:
        // The step's answer came, or the host ended, or its time ran out.
        virtual bool over() const = 0;
        // Waits at most `ms` for the host, without an event loop, and moves the step on; the
        // call's time limit is held here too.
        virtual void block(int ms) = 0;
        // Called, from the event that ends the step, when it is over (null: none); for a wait
        // that runs an event loop.
        virtual void onOver(std::function<void()> over) = 0;
        // Ends the host, as the operator asks.
        virtual void stop() = 0;
        // The step's start: the watcher's seconds count from it.
        virtual const QElapsedTimer &since() const = 0;
        // What is waited for, as the watcher names it ("db_read_ex6", "loading ...").
        virtual QString what() const = 0;
        virtual CallWatcher *watcher() const = 0; // may be null

    protected:
        ~Waiting() = default;
    };

    virtual ~CallWait() = default;
    // Returns once the step is over.
    virtual void wait(Waiting &waiting) = 0;
};

// Waits in slices of the host's output without an event loop, telling the watcher at each slice.
class BlockingCallWait final : public CallWait {
public:
    void wait(Waiting &waiting) override;
};

// After this long without an answer the watcher is told of the wait.
inline constexpr int kWatcherAfterMs = 500;

} // namespace k4
