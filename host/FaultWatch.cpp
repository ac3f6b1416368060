#include "FaultWatch.h"

#include "HostMessages.h"
#include "Lifeline.h"

namespace {

// The host's own end when a library reached a guard page, after it has said so.
constexpr int kTrappedExit = 125;

FaultWriter g_write = nullptr;
WithdrawnTest g_withdrawn = nullptr;

// The call in flight and its parameters' memory, for the fault handler.
k4::host::CallTag g_call;
std::array<k4::GuardedBytes *, k4::kMostParameters> g_guarded{};

} // namespace

void WatchFaults(FaultWriter write, WithdrawnTest withdrawn)
{
    g_write = write;
    g_withdrawn = withdrawn;
    faultwatch::InstallHandlers();
}

void WatchCallMemory(const k4::host::CallTag &call,
                     const std::array<k4::GuardedBytes *, k4::kMostParameters> &memory)
{
    g_call = call;
    g_guarded = memory;
}

void faultwatch::EndIfGuardPage(const void *address)
{
    for (std::size_t i = 0; i < g_guarded.size(); ++i) {
        std::uint32_t distance = 0;
        bool before = false;
        if (g_guarded[i] && g_guarded[i]->traps(address, distance, before)) {
            const auto frame = k4::host::OverrunFrame(
                {g_call, std::uint8_t(i), g_guarded[i]->offered(), distance, true, before, false});
            g_write(frame.data(), frame.size());
            EndDescendants();
            EndNow(kTrappedExit);
        }
    }
    if (g_withdrawn && g_withdrawn(address)) {
        EndDescendants();
        EndNow(k4::host::kLateWriteExit);
    }
}
