#include "ServingProcessor.h"

#include "HostMessages.h"

#include <windows.h>

namespace {

DWORD g_ideal = MAXIMUM_PROCESSORS;

} // namespace

void FollowCaller(std::uint32_t processor)
{
    // The ideal processor is a preference, not a pin: the scheduler still takes another one
    // that is free, and a thread that the library starts is given an ideal processor of its
    // own rather than this one. So nothing outlives the call.
    if (processor == k4::host::kNoProcessor || processor == g_ideal ||
        processor >= MAXIMUM_PROCESSORS)
        return;
    if (SetThreadIdealProcessor(GetCurrentThread(), processor) != DWORD(-1))
        g_ideal = processor;
}

void FreeLibraryStarts() {}
