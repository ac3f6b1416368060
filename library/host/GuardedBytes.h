// Memory for one buffer or record of a call, so that a library writing beyond or before the
// bytes offered is caught instead of trusted: the offered bytes lie between two runs of check
// bytes, and those between pages that trap every access. The library host makes its calls in
// them, and the tests that call the simulated controller directly. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace k4 {

class GuardedBytes {
public:
    // Where the offered bytes start, as a heap block would.
    static constexpr std::size_t kAlignment = 16;
    // The trapping memory before and after the check bytes: at least one page each.
    static constexpr std::size_t kGuardBytes = 65536;
    // The fewest check bytes before the offered ones, when the offered bytes fill their pages.
    static constexpr std::size_t kLeadBytes = 256;

    // The offered bytes are `fill` each.
    explicit GuardedBytes(std::uint32_t offered, std::uint8_t fill = 0);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;

    // False when the system gave no memory.
    bool valid() const { return m_base != nullptr; }
    std::uint8_t *data() const { return m_data; }
    std::uint32_t offered() const { return m_offered; }
    std::uint8_t operator[](std::size_t index) const { return m_data[index]; }
    // The offered bytes up to the first zero byte among them.
    std::string text() const;

    // Writes the check bytes again, for the next call that offers as many bytes.
    void rearm();
    // How far beyond the offered bytes the last changed check byte lies (1 for the byte right
    // after them), 0 when those check bytes are whole.
    std::uint32_t overrun() const;
    // How far before the offered bytes the first changed check byte lies (1 for the byte right
    // before them), 0 when those check bytes are whole.
    std::uint32_t underrun() const;
    // The check bytes on both sides are whole.
    bool intact() const { return overrun() == 0 && underrun() == 0; }
    // Whether `address` lies in the trapping memory; then `distance` is its distance from the
    // offered bytes, counted as overrun() or underrun() count, and `before` tells which.
    bool traps(const void *address, std::uint32_t &distance, bool &before) const;
    // Whether `address` lies anywhere in this memory, its trapping pages included.
    bool holds(const void *address) const;

    // Between calls the memory traps every access too, so that a library that writes after its
    // call returned is caught (withdraw); lend() opens it again for the next call. New memory
    // is lent; what is withdrawn may be read again only once it is lent.
    void withdraw();
    void lend();

private:
    // The check bytes after the offered bytes and before them; none when the system gave no
    // memory.
    std::size_t checkedAfter() const;
    std::size_t checkedBefore() const;

    std::uint8_t *m_base = nullptr;
    std::size_t m_mapped = 0;
    std::uint8_t *m_front = nullptr; // the first check byte before the offered bytes
    std::uint8_t *m_data = nullptr;
    std::uint8_t *m_guard = nullptr; // the trapping memory after
    std::size_t m_guardBytes = 0;
    std::uint32_t m_offered = 0;
};

} // namespace k4
