// The host's lifeline on Unix: a thread that watches the tool's pipe and the tool itself, and on
// Linux a child subreaper whose descendants are found under /proc and killed.
#include "Lifeline.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

namespace {

#if defined(__linux__)
// Calls visit(pid, name) for each process under /proc (name: its folder's name), without
// allocating: a child forked from the host's threads may not.
template <typename Visit> void EachProcess(Visit visit)
{
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return;
    alignas(8) char entries[8192];
    for (long got; (got = syscall(SYS_getdents64, proc, entries, sizeof entries)) > 0;) {
        for (long at = 0; at < got;) {
            struct Entry {
                unsigned long long inode;
                long long offset;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const auto *entry = reinterpret_cast<const Entry *>(entries + at);
            at += entry->length;
            pid_t pid = 0;
            const char *c = entry->name;
            for (; *c >= '0' && *c <= '9'; ++c)
                pid = pid * 10 + (*c - '0');
            if (*c == '\0' && pid > 0)
                visit(pid, entry->name);
        }
    }
    close(proc);
}

// "/proc/NAME/FILE" into `path`, without allocating.
void ProcPath(char (&path)[48], const char *name, const char *file)
{
    std::size_t p = 0;
    for (const char *d = "/proc/"; *d; ++d)
        path[p++] = *d;
    for (const char *d = name; *d && p < 30; ++d)
        path[p++] = *d;
    for (const char *d = file; *d && p < sizeof path - 1; ++d)
        path[p++] = *d;
    path[p] = '\0';
}

// The processes whose parent is `parent`, from /proc.
int ChildrenOf(pid_t parent, pid_t *children, int most)
{
    int found = 0;
    EachProcess([&](pid_t pid, const char *name) {
        if (found == most)
            return;
        char path[48];
        ProcPath(path, name, "/stat");
        const int stat = open(path, O_RDONLY | O_CLOEXEC);
        if (stat < 0)
            return;
        char line[512];
        const ssize_t length = read(stat, line, sizeof line - 1);
        close(stat);
        if (length <= 0)
            return;
        // "pid (name) state ppid ...": the name may hold anything, so from its last ')'.
        int nameEnd = -1;
        for (int i = 0; i < int(length); ++i) {
            if (line[i] == ')')
                nameEnd = i;
        }
        if (nameEnd < 0 || nameEnd + 4 >= int(length))
            return;
        pid_t ppid = 0;
        for (int i = nameEnd + 4; i < int(length) && line[i] >= '0' && line[i] <= '9'; ++i)
            ppid = ppid * 10 + (line[i] - '0');
        if (ppid == parent)
            children[found++] = pid;
    });
    return found;
}
#endif

#if defined(__linux__)
// Whether the environment of process `pid` holds `mark` ("\0NAME=value\0"), without
// allocating: a child forked from the host's threads may not.
bool HoldsMark(const char *pid, const char *mark, std::size_t markLength)
{
    char path[48];
    ProcPath(path, pid, "/environ");
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    static char environment[1 << 16];
    environment[0] = '\0';
    std::size_t length = 1;
    for (ssize_t got; length < sizeof environment &&
                      (got = read(file, environment + length, sizeof environment - length)) > 0;)
        length += std::size_t(got);
    close(file);
    if (length < markLength)
        return false;
    for (std::size_t at = 0; at + markLength <= length; ++at) {
        if (std::memcmp(environment + at, mark, markLength) == 0)
            return true;
    }
    return false;
}

// Kills every process but this one whose environment holds `mark`.
void KillMarked(const char *mark, std::size_t markLength)
{
    const pid_t self = getpid();
    EachProcess([&](pid_t pid, const char *name) {
        if (pid != self && HoldsMark(name, mark, markLength))
            kill(pid, SIGKILL);
    });
}
#endif

void Pause(int milliseconds)
{
    timespec left{milliseconds / 1000, long(milliseconds % 1000) * 1'000'000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

pid_t g_tool = 0;

// A host that is terminated takes what its library started with it.
void EndWithDescendants(int signal)
{
    EndDescendants();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void AdoptDescendants()
{
    struct sigaction ending {};
    ending.sa_handler = EndWithDescendants;
    sigemptyset(&ending.sa_mask);
    sigaction(SIGTERM, &ending, nullptr);
#if defined(__linux__)
    // An orphan among them (a child that left its session with setsid) comes to the host, not
    // to init, so that the host can end it.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
}

void EndDescendants()
{
    // Those of its process group, in which the tool starts the host as the group's leader.
    if (getpgrp() == getpid()) {
        std::signal(SIGTERM, SIG_IGN);
        kill(0, SIGTERM);
    }
#if defined(__linux__)
    // No child, no descendant: orphans among them would be the host's (the subreaper). The
    // usual end, so /proc is not read for it.
    siginfo_t child{};
    if (waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
        return;
    // Each child killed and reaped; its own children then are the host's, and the next round
    // takes them.
    for (int round = 0; round < 64; ++round) {
        pid_t children[256];
        const int count = ChildrenOf(getpid(), children, 256);
        for (int i = 0; i < count; ++i) {
            kill(children[i], SIGKILL);
            while (waitpid(children[i], nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (count == 0)
            break;
    }
#endif
}

void WatchTool(int input)
{
    g_tool = getppid();
    // No signal meant for the process lands on this thread: they stay the calling thread's.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread([input] {
        bool watchPipe = true;
        for (;;) {
            pollfd pipe{input, 0, 0};
            const int ready = poll(&pipe, watchPipe ? 1 : 0, 250);
            if (ready > 0 && (pipe.revents & POLLNVAL))
                watchPipe = false; // the library closed it: the calling thread tells that
            else if (ready > 0 && (pipe.revents & (POLLHUP | POLLERR)))
                break;
            // The tool ended while another process still holds its end of the pipe.
            if (getppid() != g_tool)
                break;
        }
        Pause(kGraceMs);
        EndDescendants();
        _exit(0);
    }).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void GuardEnd()
{
#if defined(__linux__)
    // Nothing started, nothing to guard: the usual end, without a process more.
    siginfo_t child{};
    if (waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
        return;
    // The tag that the tool gave the host and all that its library starts (the client's
    // K4_HOST_TAG), made into the mark before the fork.
    const char *tag = std::getenv("K4_HOST_TAG");
    static char mark[256];
    const std::size_t tagLength = tag ? std::strlen(tag) : 0;
    const char name[] = "K4_HOST_TAG=";
    const std::size_t markLength = 1 + sizeof name - 1 + tagLength + 1;
    if (!tag || markLength > sizeof mark)
        return;
    mark[0] = '\0';
    std::memcpy(mark + 1, name, sizeof name - 1);
    std::memcpy(mark + sizeof name, tag, tagLength);
    mark[markLength - 1] = '\0';
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    const pid_t group = getpgrp() == getpid() ? getpid() : 0;
    const pid_t guard = fork();
    if (guard == 0) {
        // The host's own end of what it started passes it by (it is the host's child and ends
        // among them); only the host's sudden end wakes it.
        close(ends[1]);
        struct sigaction ignored {};
        ignored.sa_handler = SIG_IGN;
        sigaction(SIGTERM, &ignored, nullptr);
        char byte = 0;
        while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
        }
        KillMarked(mark, markLength);
        if (group > 0)
            kill(-group, SIGKILL); // this process among them
        _exit(0);
    }
    close(ends[0]);
    // The write end stays open, unwritten, until the host ends.
#endif
}
