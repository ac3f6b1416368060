#include "FaultWatch.h"

#include "HostMessages.h"

namespace {

// The host's own end when a library reached a guard page, after it has said so.
constexpr int kTrappedExit = 125;

FaultWriter g_write = nullptr;

// The buffers and records of the call in flight, for the fault handler.
std::array<k4::GuardedBytes *, k4::kMostParameters> g_guarded{};

} // namespace

void WatchFaults(FaultWriter write)
{
    g_write = write;
    faultwatch::InstallHandlers();
}

void WatchCallMemory(const std::array<k4::GuardedBytes *, k4::kMostParameters> &memory)
{
    g_guarded = memory;
}

void faultwatch::EndIfGuardPage(const void *address)
{
    for (std::size_t i = 0; i < g_guarded.size(); ++i) {
        std::uint32_t distance = 0;
        bool before = false;
        if (g_guarded[i] && g_guarded[i]->traps(address, distance, before)) {
            const auto frame = k4::host::OverrunFrame(
                {std::uint8_t(i), g_guarded[i]->offered(), distance, true, before});
            g_write(frame.data(), frame.size());
            EndNow(kTrappedExit);
        }
    }
}
