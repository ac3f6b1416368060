#include "ServingProcessor.h"

#include "HostMessages.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The processors that the host was started with, which everything it pins gets back.
cpu_set_t g_allowed;
bool g_started = false;
// The processor that the serving thread is pinned to; -1 none, -2 none ever (a single
// processor, or none said).
int g_pinned = -1;

// The host's threads: the link count of /proc/self/task follows their number, and an fstat of
// it costs a fraction of a µs, so the threads are looked at only when their number changed.
DIR *g_tasks = nullptr;
nlink_t g_taskLinks = 0;
std::vector<pid_t> g_threadsSeen;
// The serving thread's children (the library's processes, and those the host adopted), read
// again after each call; absent where the kernel does not list them.
int g_children = -1;
std::vector<pid_t> g_childrenSeen;

bool PinnedByUs(pid_t task)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    return sched_getaffinity(task, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) == 1 &&
           CPU_ISSET(g_pinned, &mask);
}

// Each task not seen before that holds the serving thread's pin gets the host's processors (one
// that the library pinned to that very processor itself is taken to have inherited it).
void Free(const std::vector<pid_t> &tasks, std::vector<pid_t> &seen)
{
    for (const pid_t task : tasks) {
        if (std::find(seen.begin(), seen.end(), task) == seen.end() && PinnedByUs(task))
            sched_setaffinity(task, sizeof g_allowed, &g_allowed);
    }
    seen = tasks;
}

void FreeThreads()
{
    const pid_t self = gettid();
    // Again until their number holds: a thread freed now may have started another meanwhile.
    for (;;) {
        struct stat status {};
        if (fstat(dirfd(g_tasks), &status) != 0 || status.st_nlink == g_taskLinks)
            return;
        g_taskLinks = status.st_nlink;
        std::vector<pid_t> threads;
        rewinddir(g_tasks);
        while (const dirent *entry = readdir(g_tasks)) {
            const pid_t thread = pid_t(std::atol(entry->d_name));
            if (thread > 0 && thread != self)
                threads.push_back(thread);
        }
        Free(threads, g_threadsSeen);
    }
}

void FreeChildren()
{
    char text[4096];
    const ssize_t length = pread(g_children, text, sizeof text - 1, 0);
    if (length <= 0) {
        g_childrenSeen.clear();
        return;
    }
    text[length] = '\0';
    std::vector<pid_t> children;
    for (char *at = text; *at;) {
        char *end = nullptr;
        const long child = std::strtol(at, &end, 10);
        if (end == at)
            break;
        children.push_back(pid_t(child));
        at = end;
    }
    Free(children, g_childrenSeen);
}

void Start()
{
    g_started = true;
    if (sched_getaffinity(0, sizeof g_allowed, &g_allowed) != 0 || CPU_COUNT(&g_allowed) < 2) {
        g_pinned = -2; // never pinned: nothing to give back
        return;
    }
    // A library that closes every descriptor only makes these looks fail.
    g_tasks = opendir("/proc/self/task");
    g_children = open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
}

} // namespace

void FollowCaller(std::uint32_t processor)
{
    if (!g_started)
        Start();
    if (processor == k4::host::kNoProcessor || int(processor) == g_pinned || g_pinned == -2)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    if (processor < CPU_SETSIZE && CPU_ISSET(processor, &g_allowed)) {
        CPU_SET(processor, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            g_pinned = int(processor);
    } else if (g_pinned >= 0 && sched_setaffinity(0, sizeof g_allowed, &g_allowed) == 0) {
        // A caller on a processor that the host may not use: the host's own again.
        g_pinned = -1;
    }
}

void FreeLibraryStarts()
{
    if (g_pinned < 0)
        return;
    if (g_tasks)
        FreeThreads();
    if (g_children >= 0)
        FreeChildren();
}
