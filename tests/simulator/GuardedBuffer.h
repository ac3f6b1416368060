// A byte buffer with guard bytes behind the bytes offered, to see a call keep to its length.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class GuardedBuffer {
public:
    static constexpr std::uint8_t kGuard = 0xA5;
    static constexpr int kGuardBytes = 32;

    explicit GuardedBuffer(int offered, std::uint8_t fill = 0)
        : m_offered(offered < 0 ? 0 : offered)
        , m_bytes(std::size_t(m_offered + kGuardBytes), kGuard)
    {
        std::memset(m_bytes.data(), fill, std::size_t(m_offered));
    }

    std::uint8_t *data() { return m_bytes.data(); }
    std::int32_t offered() const { return m_offered; }
    std::uint8_t operator[](int index) const { return m_bytes.at(std::size_t(index)); }

    bool guardIntact() const
    {
        for (std::size_t i = std::size_t(m_offered); i < m_bytes.size(); ++i) {
            if (m_bytes[i] != kGuard)
                return false;
        }
        return true;
    }

    // Offered bytes from index on, as text of a zero-terminated string.
    std::string text(int index = 0) const
    {
        return std::string(reinterpret_cast<const char *>(m_bytes.data() + index));
    }

private:
    std::int32_t m_offered;
    std::vector<std::uint8_t> m_bytes;
};
