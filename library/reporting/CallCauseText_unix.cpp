// The signals that end the library host, named.
#include "CallCauseText.h"

#include <csignal>

namespace k4 {

// Picks the name by the signal number alone, so cause.signal has to be set for a crash. A signal
// without a name here keeps its number: 13 reads "signal 13".
QString CrashName(const CallCause &cause)
{
    switch (cause.signal) {
    case SIGSEGV:
        return QStringLiteral("segmentation fault");
    case SIGBUS:
        return QStringLiteral("bus error");
    case SIGILL:
        return QStringLiteral("illegal instruction");
    case SIGFPE:
        return QStringLiteral("arithmetic fault");
    case SIGABRT:
        return QStringLiteral("aborted");
    case SIGKILL:
        return QStringLiteral("killed");
    case SIGTERM:
        return QStringLiteral("terminated");
    default:
        return QStringLiteral("signal %1").arg(cause.signal);
    }
}

} // namespace k4
