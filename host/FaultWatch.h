// The host's watch over the library's faults: an access to the trapping memory of the call in
// flight is told as an overrun and ends the host; any other fault ends it as it would end
// unwatched, with its own signal or exception code, which the tool names. Plain C++; what
// differs per platform lies in FaultWatch_unix.cpp and FaultWatch_win.cpp.
#pragma once

#include "EntryPoints.h"
#include "GuardedBytes.h"
#include "HostMessages.h"

#include <array>
#include <cstddef>

// Writes to the tool; safe in a fault handler: no allocation, no lock.
using FaultWriter = bool (*)(const void *from, std::size_t count);

// Whether an address lies in memory lent to an earlier call, now withdrawn; safe in a fault
// handler.
using WithdrawnTest = bool (*)(const void *address);

// Installs the watch, once, before the library is loaded; `write` sends an overrun's frame. An
// access to memory that `withdrawn` names ends the host with kLateWriteExit.
void WatchFaults(FaultWriter write, WithdrawnTest withdrawn);
// The call in flight and the memory of its parameters, for the watch; none (all null) between
// calls.
void WatchCallMemory(const k4::host::CallTag &call,
                     const std::array<k4::GuardedBytes *, k4::kMostParameters> &memory);

// The platforms' parts.
namespace faultwatch {
// When `address` lies in a guard page of the call in flight: reports the overrun and ends; in
// memory lent to an earlier call: ends as a write after the call.
void EndIfGuardPage(const void *address);
// Installs the platform's handlers (FaultWatch_unix.cpp, FaultWatch_win.cpp).
void InstallHandlers();
// Ends the host at once with `status`.
void EndNow(int status);
} // namespace faultwatch
