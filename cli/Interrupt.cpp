#include "Interrupt.h"

#include <atomic>
#include <csignal>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

std::atomic<int> gInterrupts{0};
std::atomic<bool> gActive{false};
std::atomic<bool> gInProcess{false};

#if defined(_WIN32)
BOOL WINAPI Interrupted(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // In process the second one ends k4call, as the system ends a console program.
    return ++gInterrupts < 2 || !gInProcess ? TRUE : FALSE;
}
#else
struct sigaction gPrevious {};

extern "C" void Interrupted(int)
{
    const int count = ++gInterrupts;
    if (!gInProcess)
        return;
    if (count == 1) {
        // Only what is safe in a signal handler: one write of a fixed text.
        static const char kNote[] = "k4call: Ctrl+C: the repeats end after the call under way; "
                                    "Ctrl+C again ends k4call\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
        return;
    }
    // A call in process cannot be ended: k4call ends as Ctrl+C ends a program.
    ::signal(SIGINT, SIG_DFL);
    ::raise(SIGINT);
}
#endif

} // namespace

RepeatInterrupt::RepeatInterrupt(bool inProcess)
{
    gInterrupts = 0;
    gInProcess = inProcess;
    gActive = true;
#if defined(_WIN32)
    SetConsoleCtrlHandler(Interrupted, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = Interrupted;
    sigemptyset(&action.sa_mask);
    // The waits and reads go on: each looks at the count itself.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &gPrevious);
#endif
}

RepeatInterrupt::~RepeatInterrupt()
{
#if defined(_WIN32)
    SetConsoleCtrlHandler(Interrupted, FALSE);
#else
    sigaction(SIGINT, &gPrevious, nullptr);
#endif
    gActive = false;
}

int RepeatInterrupt::count()
{
    return gActive ? gInterrupts.load() : 0;
}

bool RepeatInterrupt::active()
{
    return gActive;
}
