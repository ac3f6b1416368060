// Memory for one buffer or record of a call, so that a library writing beyond or before the
// bytes offered is caught instead of trusted: the offered bytes lie between two runs of check
// bytes, and those between pages that trap every access. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GuardedBytes {
public:
    // Where the offered bytes start, as a heap block would.
    static constexpr std::size_t kAlignment = 16;
    // The trapping memory before and after the check bytes: at least one page each.
    static constexpr std::size_t kGuardBytes = 65536;
    // The fewest check bytes before the offered ones, when the offered bytes fill their pages.
    static constexpr std::size_t kLeadBytes = 256;

    explicit GuardedBytes(std::uint32_t offered);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;

    // False when the system gave no memory.
    bool valid() const { return m_base != nullptr; }
    std::uint8_t *data() const { return m_data; }
    std::uint32_t offered() const { return m_offered; }

    // Writes the check bytes again, for the next call that offers as many bytes.
    void rearm();
    // How far beyond the offered bytes the last changed check byte lies (1 for the byte right
    // after them), 0 when those check bytes are whole.
    std::uint32_t overrun() const;
    // How far before the offered bytes the first changed check byte lies (1 for the byte right
    // before them), 0 when those check bytes are whole.
    std::uint32_t underrun() const;
    // Whether `address` lies in the trapping memory; then `distance` is its distance from the
    // offered bytes, counted as overrun() or underrun() count, and `before` tells which.
    bool traps(const void *address, std::uint32_t &distance, bool &before) const;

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
    // The check bytes as they are written, in the order of their addresses: each call writes
    // and compares them whole, and looks byte by byte only where they differ.
    std::vector<std::uint8_t> m_after;
    std::vector<std::uint8_t> m_before;
};
