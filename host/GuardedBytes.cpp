/*
 * Maps one block of memory per buffer, laid out as trapping pages, leading check bytes, the
 * offered bytes, trailing check bytes and trapping pages again. The constructor builds this layout
 * and writes the check pattern; rearm() writes the pattern again before the block serves another
 * call. After a call, overrun() and underrun() compare the check bytes with the pattern, while
 * traps() classifies the address of a fault that happened during the call. When mapping or
 * protecting fails, the base stays null and these methods do nothing or report nothing.
 */
#include "GuardedBytes.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The multiplier is odd, so the low byte takes 256 different values before the pattern repeats.
std::uint8_t PatternAt(std::size_t index)
{
    // Neither 0 nor 0xFF nor a run of one value: the bytes a library is likeliest to write.
    return std::uint8_t(0xA5 ^ (index * 0x3B));
}

std::size_t PageSize()
{
#if defined(_WIN32)
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize;
#else
    return std::size_t(sysconf(_SC_PAGESIZE));
#endif
}

std::size_t RoundUp(std::size_t value, std::size_t step)
{
    // Integer division drops the remainder: 101 with step 16 gives 116 / 16 * 16 = 112, while 112
    // stays 112.
    return (value + step - 1) / step * step;
}

} // namespace

GuardedBytes::GuardedBytes(std::uint32_t offered)
    : m_offered(offered)
{
    const std::size_t page = PageSize();
    // At least one check byte, as the tool's own buffers hold one byte more than they offer.
    const std::size_t span = RoundUp(std::size_t(offered) + 1, kAlignment);
    // With 100 bytes offered and 4096-byte pages, span is 112 and 112 + 256 rounds up to one page,
    // which leaves 12 check bytes after and 3984 before.
    const std::size_t dataPages = RoundUp(span + kLeadBytes, page);
    // More than one trapping page, so that a long run of writes that skips ahead is still caught.
    m_guardBytes = std::max(page, kGuardBytes);
    m_mapped = m_guardBytes + dataPages + m_guardBytes;
#if defined(_WIN32)
    void *base = VirtualAlloc(nullptr, m_mapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!base)
        return;
    m_base = static_cast<std::uint8_t *>(base);
    DWORD previous = 0;
    if (!VirtualProtect(m_base, m_guardBytes, PAGE_NOACCESS, &previous) ||
        !VirtualProtect(m_base + m_guardBytes + dataPages, m_guardBytes, PAGE_NOACCESS,
                        &previous)) {
        // The null base makes valid() false and keeps the destructor from releasing the block
        // twice.
        VirtualFree(m_base, 0, MEM_RELEASE);
        m_base = nullptr;
        return;
    }
#else
    void *base =
        mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return;
    m_base = static_cast<std::uint8_t *>(base);
    if (mprotect(m_base, m_guardBytes, PROT_NONE) != 0 ||
        mprotect(m_base + m_guardBytes + dataPages, m_guardBytes, PROT_NONE) != 0) {
        munmap(m_base, m_mapped);
        m_base = nullptr;
        return;
    }
#endif
    m_front = m_base + m_guardBytes;
    m_guard = m_front + dataPages;
    // Both the page end and span are multiples of 16, so the data starts aligned and at most 16
    // check bytes separate it from the trapping pages.
    m_data = m_guard - span;
    m_after.resize(checkedAfter());
    for (std::size_t i = 0; i < m_after.size(); ++i)
        m_after[i] = PatternAt(i);
    m_before.resize(checkedBefore());
    // Index 1 is the byte right before the data, so the pattern is stored backwards here to match
    // underrun().
    for (std::size_t i = 1; i <= m_before.size(); ++i)
        m_before[m_before.size() - i] = PatternAt(i);
    rearm();
}

std::size_t GuardedBytes::checkedAfter() const
{
    return valid() ? std::size_t(m_guard - m_data) - m_offered : 0;
}

std::size_t GuardedBytes::checkedBefore() const
{
    return valid() ? std::size_t(m_data - m_front) : 0;
}

void GuardedBytes::rearm()
{
    if (!valid())
        return;
    // Only check bytes are written; the offered bytes keep what the last call left.
    std::memcpy(m_data + m_offered, m_after.data(), m_after.size());
    std::memcpy(m_front, m_before.data(), m_before.size());
}

GuardedBytes::~GuardedBytes()
{
    if (!m_base)
        return;
#if defined(_WIN32)
    VirtualFree(m_base, 0, MEM_RELEASE);
#else
    munmap(m_base, m_mapped);
#endif
}

std::uint32_t GuardedBytes::overrun() const
{
    if (!valid() || std::memcmp(m_data + m_offered, m_after.data(), m_after.size()) == 0)
        return 0;
    // Searching from the far end makes the first mismatch the furthest one.
    for (std::size_t i = checkedAfter(); i > 0; --i) {
        if (m_data[m_offered + i - 1] != PatternAt(i - 1))
            return std::uint32_t(i);
    }
    return 0;
}

std::uint32_t GuardedBytes::underrun() const
{
    if (!valid() || std::memcmp(m_front, m_before.data(), m_before.size()) == 0)
        return 0;
    for (std::size_t i = checkedBefore(); i > 0; --i) {
        if (*(m_data - i) != PatternAt(i))
            return std::uint32_t(i);
    }
    return 0;
}

bool GuardedBytes::traps(const void *address, std::uint32_t &distance, bool &before) const
{
    if (!m_base)
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto guard = reinterpret_cast<std::uintptr_t>(m_guard);
    const auto front = reinterpret_cast<std::uintptr_t>(m_front);
    const auto data = reinterpret_cast<std::uintptr_t>(m_data);
    if (at >= guard && at < guard + m_guardBytes) {
        before = false;
        // With 100 bytes offered, the first trapping byte lies 112 after the data, so the distance
        // is 13, following the 12 check bytes.
        distance = std::uint32_t(at - (data + m_offered)) + 1;
        return true;
    }
    if (at < front && at >= front - m_guardBytes) {
        before = true;
        distance = std::uint32_t(data - at);
        return true;
    }
    return false;
}
