/*
 * Backs the guarded memory on Unix with one private anonymous mapping whose two ends are closed,
 * so that touching them faults.
 */
#include "GuardedPages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace k4::pages {

std::size_t PageSize()
{
    return std::size_t(sysconf(_SC_PAGESIZE));
}

std::uint8_t *MapGuarded(std::size_t mapped, std::size_t guardBytes)
{
    const std::size_t afterGuard = mapped - guardBytes;
    void *base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    auto *bytes = static_cast<std::uint8_t *>(base);
    // Both ends must trap, so if either cannot be closed the whole mapping is given back.
    if (mprotect(bytes, guardBytes, PROT_NONE) != 0 ||
        mprotect(bytes + afterGuard, guardBytes, PROT_NONE) != 0) {
        munmap(bytes, mapped);
        return nullptr;
    }
    return bytes;
}

void Protect(std::uint8_t *from, std::size_t count, bool open)
{
    // Works on whole pages, so from must be page-aligned.
    mprotect(from, count, open ? PROT_READ | PROT_WRITE : PROT_NONE);
}

void Unmap(std::uint8_t *base, std::size_t mapped)
{
    munmap(base, mapped);
}

} // namespace k4::pages
