#pragma once

#include <QString>

#include <functional>

class QObject;

namespace k4 {

// What the operator sees while the tool waits for a call in the library's process: the tool's
// indicator implements it, so that library/ knows no widget.
class CallWatcher {
public:
    virtual ~CallWatcher() = default;

    // The wait for the entry point has lasted half a second; `endProcess` ends the library's
    // process and with it the wait.
    virtual void waitShown(const QString &entryPoint, std::function<void()> endProcess) = 0;
    virtual void waited(int seconds) = 0;
    // Asked at each slice of a wait that runs no event loop (BlockingCallWait), after waitShown.
    virtual void stillWaiting() {}
    // The call has ended, one way or the other (only after waitShown).
    virtual void waitEnded() = 0;
    // Whether input for this object is the indicator's own; all other input is dropped.
    virtual bool takesInput(const QObject *receiver) const = 0;
};

} // namespace k4
