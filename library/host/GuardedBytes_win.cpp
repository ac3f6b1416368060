/*
 * Backs the guarded memory on Windows with one committed reservation whose two ends are closed, so
 * that touching them raises an access violation.
 */
#include "GuardedPages.h"

#include <windows.h>

namespace k4::pages {

std::size_t PageSize()
{
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize;
}

std::uint8_t *MapGuarded(std::size_t mapped, std::size_t guardBytes)
{
    const std::size_t afterGuard = mapped - guardBytes;
    void *base = VirtualAlloc(nullptr, mapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!base)
        return nullptr;
    auto *bytes = static_cast<std::uint8_t *>(base);
    DWORD previous = 0;
    if (!VirtualProtect(bytes, guardBytes, PAGE_NOACCESS, &previous) ||
        !VirtualProtect(bytes + afterGuard, guardBytes, PAGE_NOACCESS, &previous)) {
        VirtualFree(bytes, 0, MEM_RELEASE);
        return nullptr;
    }
    return bytes;
}

void Protect(std::uint8_t *from, std::size_t count, bool open)
{
    DWORD previous = 0;
    // VirtualProtect fails without a place for the old protection, so previous is passed though
    // never read.
    VirtualProtect(from, count, open ? PAGE_READWRITE : PAGE_NOACCESS, &previous);
}

void Unmap(std::uint8_t *base, std::size_t /*mapped*/)
{
    // MEM_RELEASE frees the whole reservation from its base and requires a size of 0.
    VirtualFree(base, 0, MEM_RELEASE);
}

} // namespace k4::pages
