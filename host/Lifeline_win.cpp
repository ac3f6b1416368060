// The host's lifeline on Windows: a job that ends with the host takes every process the
// library starts, and a thread watches the tool's pipe.
#include "Lifeline.h"

#include <io.h>
#include <thread>
#include <windows.h>

void AdoptDescendants()
{
    // Never closed: the system closes it when the process ends, and that ends the job. No
    // process of it may leave it (no breakaway is allowed).
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess()))
        CloseHandle(job);
}

void EndDescendants()
{
    // The job ends them with the host.
}

void WatchTool(int input)
{
    const auto pipe = reinterpret_cast<HANDLE>(_get_osfhandle(input));
    std::thread([pipe] {
        // An anonymous pipe tells that its writer closed only to a reader; peeking reads
        // nothing.
        for (;;) {
            DWORD waiting = 0;
            if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) &&
                GetLastError() == ERROR_BROKEN_PIPE)
                break;
            Sleep(250);
        }
        Sleep(kGraceMs);
        TerminateProcess(GetCurrentProcess(), 0);
    }).detach();
}
