#pragma once

#include "CallCause.h"

#include <QString>

#include <cstdint>

namespace k4 {

// The operator's texts of a call that did not complete, made from its cause: the boxes, k4call's
// messages and the trace's "notCompleted" all say them so.

// "1 byte", "4 bytes".
QString BytesText(std::uint32_t count);
// How the library's process ended, as a box and a trace's restart line say it: "segmentation
// fault", "exit status 3", "ended by the operator".
QString HowEndedText(const CallCause &cause);
// The whole text of a call of `entryPoint` that did not complete.
QString NotCompletedText(const QString &entryPoint, const CallCause &cause);
// The text of a host that ended while no call was waiting for it.
QString EndedOutsideCallText(const CallCause &cause);
// What every end of the host takes with it, as the boxes say.
QString GoneText();
// The signal or exception that ended the host, named (CallCauseText_unix.cpp, _win.cpp).
QString CrashName(const CallCause &cause);

} // namespace k4
