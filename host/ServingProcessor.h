// The calls are served on the processor that their caller runs on. A process that sleeps in a
// read is woken on the processor it last ran on, and an idle processor of a virtual machine
// takes some 40 µs more to wake than the caller's own, which is about to wait for the answer
// anyway. So the serving thread follows the caller: pinned to the caller's processor between
// calls, moved only when the caller's processor changed (a move costs some µs; a call that stays
// costs nothing). A thread or process that the library starts during a call would inherit that
// pin; after each call, those are given the host's own processors back. Plain C++; per
// platform in ServingProcessor_unix.cpp and ServingProcessor_win.cpp.
#pragma once

#include <cstdint>

// After an answer is sent, before the wait for the next call: the serving thread follows the
// processor that the last caller ran on (k4::host::kNoProcessor: stays as it is).
void FollowCaller(std::uint32_t processor);

// After each call of the library, before its answer: what the library started during the call
// no longer shares the serving thread's pin.
void FreeLibraryStarts();
