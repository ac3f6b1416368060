#include "ProcessEnd.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

void EndProcessNow(int status)
{
#if defined(_WIN32)
    // ExitProcess, behind _Exit, would still run every library's detach code.
    TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
    std::_Exit(status);
}
