#include "ProcessSignals.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <pthread.h>

namespace k4 {

namespace {

static_assert(sizeof(sigset_t) <= 128, "WholeLine's room for a signal mask");

constexpr int kEnding[] = {SIGTERM, SIGINT, SIGHUP};

// The lines being written now, in any thread, and a signal that came meanwhile.
std::atomic<int> g_writing{0};
std::atomic<int> g_pending{0};

sigset_t EndingSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEnding)
        sigaddset(&set, signal);
    return set;
}

// Ends the process by the signal's own action, as if it had never been caught.
void EndBy(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

// Async-signal-safe: atomics and the calls of EndBy only. The store comes before the look at
// the writers, and a writer's end lowers the count before it looks at the store, so one of the
// two always sees the other.
void Deferred(int signal)
{
    g_pending.store(signal);
    if (g_writing.load() == 0)
        EndBy(signal);
}

} // namespace

void PrepareProcessSignals(bool endBetweenLines)
{
    std::signal(SIGXFSZ, SIG_IGN);
    if (!endBetweenLines) {
        std::signal(SIGPIPE, SIG_IGN);
        // The host begins with the signals that its tool blocked while it started it.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        return;
    }
    for (const int signal : kEnding) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
            continue;
        struct sigaction deferred {};
        deferred.sa_handler = Deferred;
        sigemptyset(&deferred.sa_mask);
        // No call of the program sees EINTR from it.
        deferred.sa_flags = SA_RESTART;
        sigaction(signal, &deferred, nullptr);
    }
}

WholeLine::WholeLine()
{
    // This thread takes none of them during the line, whoever handles them: a write to a pipe
    // is not cut short by a handler either.
    const sigset_t ending = EndingSet();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    std::memcpy(m_mask, &before, sizeof before);
    g_writing.fetch_add(1);
}

WholeLine::~WholeLine()
{
    g_writing.fetch_sub(1);
    sigset_t before;
    std::memcpy(&before, m_mask, sizeof before);
    // One that waited for this thread acts here (in Deferred, or by its own handler).
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // Taken by another thread meanwhile: the last line's writer ends the process.
    if (const int signal = g_pending.load(); signal != 0 && g_writing.load() == 0)
        EndBy(signal);
}

} // namespace k4
