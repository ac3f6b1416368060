#include "GuardedBytes.h"

#include "GuardedPages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace k4 {

using pages::MapGuarded;
using pages::PageSize;
using pages::Protect;
using pages::Unmap;

namespace {

std::uint8_t PatternAt(std::size_t index)
{
    // Neither 0 nor 0xFF nor a run of one value: the bytes a library is likeliest to write.
    return std::uint8_t(0xA5 ^ (index * 0x3B));
}

std::size_t RoundUp(std::size_t value, std::size_t step)
{
    return (value + step - 1) / step * step;
}

// The check bytes as they are written, for the longest run either side may have, so that each
// call writes and compares them whole and looks byte by byte only where they differ. After the
// offered bytes a run is the image's start; before them, its end (PatternAt(1) right before).
struct CheckImages {
    std::vector<std::uint8_t> after;
    std::vector<std::uint8_t> before;

    CheckImages()
    {
        // Before the offered bytes lie fewer than a page and the lead; after them at most the
        // alignment.
        const std::size_t longest =
            PageSize() + GuardedBytes::kLeadBytes + GuardedBytes::kAlignment;
        after.resize(longest);
        before.resize(longest);
        for (std::size_t i = 0; i < longest; ++i) {
            after[i] = PatternAt(i);
            before[longest - 1 - i] = PatternAt(i + 1);
        }
    }
    const std::uint8_t *beforeRun(std::size_t count) const
    {
        return before.data() + before.size() - count;
    }
};

const CheckImages &Images()
{
    static const CheckImages images;
    return images;
}

// Memory given back, kept for the next of its size: tests and fuzzers make a call's memory anew
// for every call, and mapping it costs several times what the call does. Only small memory is
// kept, so that what stays mapped never follows the largest buffer a call offered.
class KeptMemory {
public:
    std::uint8_t *take(std::size_t mapped)
    {
        const std::lock_guard lock(m_lock);
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_kept[i].mapped == mapped) {
                std::uint8_t *base = m_kept[i].base;
                m_kept[i] = m_kept[--m_count];
                return base;
            }
        }
        return nullptr;
    }
    // False when it is full or the memory is large: then it is the caller's to unmap. What is
    // kept is closed, as memory that is lent to no call.
    bool keep(std::uint8_t *base, std::size_t mapped, std::size_t guardBytes)
    {
        if (mapped - 2 * guardBytes > kMostKept)
            return false;
        const std::lock_guard lock(m_lock);
        if (m_count == m_kept.size())
            return false;
        Protect(base + guardBytes, mapped - 2 * guardBytes, false);
        m_kept[m_count++] = {base, mapped};
        return true;
    }

private:
    // The bytes between the trapping pages of a memory that is kept.
    static constexpr std::size_t kMostKept = 64 * 1024;

    struct Mapping {
        std::uint8_t *base;
        std::size_t mapped;
    };
    std::mutex m_lock;
    std::array<Mapping, 16> m_kept{};
    std::size_t m_count = 0;
};

KeptMemory &Kept()
{
    // Never destroyed: memory held in static storage is given back at exit, after it.
    static KeptMemory *const kept = new KeptMemory;
    return *kept;
}

} // namespace

GuardedBytes::GuardedBytes(std::uint32_t offered, std::uint8_t fill)
    : m_offered(offered)
{
    const std::size_t page = PageSize();
    // At least one check byte, as the tool's own buffers hold one byte more than they offer.
    const std::size_t span = RoundUp(std::size_t(offered) + 1, kAlignment);
    const std::size_t dataPages = RoundUp(span + kLeadBytes, page);
    // More than one trapping page, so that a long run of writes that skips ahead is still caught.
    m_guardBytes = std::max(page, kGuardBytes);
    m_mapped = m_guardBytes + dataPages + m_guardBytes;
    m_base = Kept().take(m_mapped);
    if (m_base)
        Protect(m_base + m_guardBytes, dataPages, true);
    else
        m_base = MapGuarded(m_mapped, m_guardBytes);
    if (!m_base)
        return;
    m_front = m_base + m_guardBytes;
    m_guard = m_front + dataPages;
    m_data = m_guard - span;
    rearm();
    std::memset(m_data, fill, offered);
}

std::string GuardedBytes::text() const
{
    if (!valid())
        return {};
    const std::uint8_t *end = std::find(m_data, m_data + m_offered, 0);
    return std::string(reinterpret_cast<const char *>(m_data), std::size_t(end - m_data));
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
    const CheckImages &images = Images();
    std::memcpy(m_data + m_offered, images.after.data(), checkedAfter());
    std::memcpy(m_front, images.beforeRun(checkedBefore()), checkedBefore());
}

void GuardedBytes::withdraw()
{
    if (valid())
        Protect(m_front, std::size_t(m_guard - m_front), false);
}

void GuardedBytes::lend()
{
    if (valid())
        Protect(m_front, std::size_t(m_guard - m_front), true);
}

bool GuardedBytes::holds(const void *address) const
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto base = reinterpret_cast<std::uintptr_t>(m_base);
    return m_base && at >= base && at < base + m_mapped;
}

GuardedBytes::~GuardedBytes()
{
    if (m_base && !Kept().keep(m_base, m_mapped, m_guardBytes))
        Unmap(m_base, m_mapped);
}

std::uint32_t GuardedBytes::overrun() const
{
    if (!valid() || std::memcmp(m_data + m_offered, Images().after.data(), checkedAfter()) == 0)
        return 0;
    for (std::size_t i = checkedAfter(); i > 0; --i) {
        if (m_data[m_offered + i - 1] != PatternAt(i - 1))
            return std::uint32_t(i);
    }
    return 0;
}

std::uint32_t GuardedBytes::underrun() const
{
    if (!valid() || std::memcmp(m_front, Images().beforeRun(checkedBefore()), checkedBefore()) == 0)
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

} // namespace k4
