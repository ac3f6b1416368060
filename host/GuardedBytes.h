// Memory for one buffer or record of a call, so that a library writing beyond the bytes offered
// is caught instead of trusted: the offered bytes end shortly before pages that trap every
// access, and the bytes between hold a check pattern. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>

class GuardedBytes {
public:
    // Where the offered bytes start, as a heap block would.
    static constexpr std::size_t kAlignment = 16;
    // The trapping memory after the check pattern: at least one page.
    static constexpr std::size_t kGuardBytes = 65536;

    explicit GuardedBytes(std::uint32_t offered);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;

    // False when the system gave no memory.
    bool valid() const { return m_base != nullptr; }
    std::uint8_t *data() const { return m_data; }
    std::uint32_t offered() const { return m_offered; }

    // Writes the check pattern again, for the next call that offers as many bytes.
    void rearm();
    // How far beyond the offered bytes the last changed check byte lies (1 for the byte right
    // after them), 0 when the pattern is whole.
    std::uint32_t overrun() const;
    // Whether `address` lies in the trapping memory; then `beyond` is its distance from the
    // offered bytes, counted as overrun() counts.
    bool traps(const void *address, std::uint32_t &beyond) const;

private:
    // The bytes of the check pattern, between the offered bytes and the trapping memory; none
    // when the system gave no memory.
    std::size_t checkedBytes() const;

    std::uint8_t *m_base = nullptr;
    std::size_t m_mapped = 0;
    std::uint8_t *m_data = nullptr;
    std::uint8_t *m_guard = nullptr;
    std::size_t m_guardBytes = 0;
    std::uint32_t m_offered = 0;
};
