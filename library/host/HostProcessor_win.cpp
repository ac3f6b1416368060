#include "HostMessages.h"

#include <windows.h>

namespace k4::host {

std::uint32_t ThisProcessor()
{
    // Within the thread's processor group, as SetThreadIdealProcessor takes it.
    return std::uint32_t(GetCurrentProcessorNumber());
}

} // namespace k4::host
