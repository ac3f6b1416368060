// What keeps the host from outliving the tool, and what the library started from outliving the
// host: the library can neither block nor undo either. Plain C++; per platform in
// Lifeline_unix.cpp and Lifeline_win.cpp.
#pragma once

// Before the library is loaded: every process it starts, and every one those start, stays the
// host's to end (a child subreaper on Linux, a job that ends with the host on Windows).
void AdoptDescendants();
// Ends every process the library started, however far down and in whatever session or group.
void EndDescendants();
// Before the library is unloaded at the host's end: should the library end the host at once
// during its unload, what it started still ends (on Linux a process of the host's own, started
// only when the library started any, ends them when the host is gone).
void GuardEnd();
// Watches the tool from a thread of its own: when the pipe `input` from the tool closes, or the
// tool ends, the host's own end (the library unloaded) is given kGraceMs; after that the host
// ends what the library started and itself. On Windows only the tool's end is watched (its
// pipe's close ends the host as the calling thread reads it).
void WatchTool(int input);

inline constexpr int kGraceMs = 2000;
