// The host's lifeline on Windows: a job that ends with the host takes every process the
// library starts, and a thread waits for the tool's process to end.
#include "Lifeline.h"

#include <thread>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace {

// The process that started this one, opened while it still runs (it waits for the host's first
// message), so that its id cannot have been taken by another; null when it cannot be found.
HANDLE OpenParent()
{
    const DWORD self = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return nullptr;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent != 0 ? OpenProcess(SYNCHRONIZE, FALSE, parent) : nullptr;
}

} // namespace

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

void GuardEnd()
{
    // The job ends what the library started whichever way the host ends.
}

void WatchTool(int)
{
    // The pipe's close is read by the calling thread, which then ends the host itself; a tool
    // that ended while the call hangs is seen by its process.
    HANDLE tool = OpenParent();
    if (!tool)
        return;
    std::thread([tool] {
        WaitForSingleObject(tool, INFINITE);
        Sleep(kGraceMs);
        TerminateProcess(GetCurrentProcess(), 0);
    }).detach();
}
