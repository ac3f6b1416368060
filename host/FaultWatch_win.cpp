// The fault watch on Windows: a vectored exception handler, ahead of any of the library's.
#include "FaultWatch.h"

#include <windows.h>

using faultwatch::EndIfGuardPage;

namespace {

LONG CALLBACK OnException(EXCEPTION_POINTERS *exception)
{
    const EXCEPTION_RECORD &record = *exception->ExceptionRecord;
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        // Raised without an address (RaiseException) it is no access at all: it ends the
        // process as one would, before any handler of the library can take it for handled.
        if (record.NumberParameters < 2)
            TerminateProcess(GetCurrentProcess(), UINT(record.ExceptionCode));
        EndIfGuardPage(reinterpret_cast<const void *>(record.ExceptionInformation[1]));
    }
    // Any other fault ends the process with its own code, which the tool names.
    return EXCEPTION_CONTINUE_SEARCH;
}

// A fault nobody handles ends the process with the exception's code as its exit status, at
// once: no error report of the system, no debugger (Wine starts one).
LONG WINAPI OnUnhandled(EXCEPTION_POINTERS *exception)
{
    TerminateProcess(GetCurrentProcess(), UINT(exception->ExceptionRecord->ExceptionCode));
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void faultwatch::InstallHandlers()
{
    AddVectoredExceptionHandler(1, OnException);
    SetUnhandledExceptionFilter(OnUnhandled);
    // No error dialog of the system: the tool reports the end itself.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

void faultwatch::EndNow(int status)
{
    TerminateProcess(GetCurrentProcess(), UINT(status));
}
