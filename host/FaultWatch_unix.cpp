// The fault watch on Unix: handlers of SIGSEGV and SIGBUS on a stack of their own.
#include "FaultWatch.h"
#include "Lifeline.h"

#include <csignal>

#include <signal.h>
#include <unistd.h>

using faultwatch::EndIfGuardPage;

namespace {

void OnFault(int signal, siginfo_t *info, void *)
{
    // Sent rather than caused by an access (raise, kill, pthread_kill, another process): no
    // access repeats it, so it is raised again with its default action, which ends the process.
    if (info->si_code <= 0) {
        EndDescendants();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    EndIfGuardPage(info->si_addr);
    // Any other fault: the handler is reset, the access repeats and the process ends with its
    // signal, which the tool names.
    EndDescendants();
}

} // namespace

void faultwatch::InstallHandlers()
{
    // Its own stack, so that a library that overflows the stack is still told apart.
    static std::array<char, 65536> faultStack;
    stack_t stack{};
    stack.ss_sp = faultStack.data();
    stack.ss_size = faultStack.size();
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
}

void faultwatch::EndNow(int status)
{
    _exit(status);
}
