#include "HostMessages.h"

#include <sched.h>

namespace k4::host {

std::uint32_t ThisProcessor()
{
    // Read from memory the kernel keeps per thread: a few nanoseconds.
    const int processor = sched_getcpu();
    return processor < 0 ? kNoProcessor : std::uint32_t(processor);
}

} // namespace k4::host
