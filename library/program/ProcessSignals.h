#pragma once

// How signals end our programs, so that evidence is never cut in the middle of a line.

namespace k4 {

// Called first in main(), before any thread is started. A limit on a file's size makes a write
// fail (and the writer say so) instead of ending the process; with `endBetweenLines`, SIGTERM,
// SIGINT and SIGHUP end the process as before, but never while a WholeLine is held: there the
// signal waits until the line is written. A signal that the program handles itself, or ignores,
// is left alone. Without it (the library host), a write into a pipe whose reader is gone fails
// instead of ending the process, so that no write of the library's can end the host before the
// host tells what the library did (a forged answer, for one), and the host unblocks every
// signal that its tool had blocked while it started it. Nothing on Windows, which has neither.
void PrepareProcessSignals(bool endBetweenLines = true);

// Held while one line of evidence is written: a SIGTERM, SIGINT or SIGHUP that comes meanwhile
// (to any thread) acts when the last line under way is whole.
class WholeLine {
public:
    WholeLine();
    ~WholeLine();
    WholeLine(const WholeLine &) = delete;
    WholeLine &operator=(const WholeLine &) = delete;

private:
    alignas(8) unsigned char m_mask[128]; // this thread's signal mask before: a sigset_t
};

} // namespace k4
