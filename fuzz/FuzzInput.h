/*
 * Holds a view of the fuzzer's bytes that shrinks from the front with each value taken, so the
 * order of calls decides which bytes a value gets. It owns nothing: the bytes must outlive it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

// Takes typed values off the front of a fuzzer's input; zero once it is used up.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t *data, std::size_t size)
        : m_rest(data, size)
    {
    }

    template <typename T> T take()
    {
        T value{};
        const std::size_t n = std::min(sizeof(T), m_rest.size());
        // With two bytes left, 01 02, a four-byte value gets those and two zero bytes.
        std::memcpy(&value, m_rest.data(), n);
        m_rest = m_rest.subspan(n);
        return value;
    }

    std::vector<std::uint8_t> bytes(std::size_t count)
    {
        const std::size_t n = std::min(count, m_rest.size());
        std::vector<std::uint8_t> taken(m_rest.begin(), m_rest.begin() + std::ptrdiff_t(n));
        m_rest = m_rest.subspan(n);
        return taken;
    }

    std::span<const std::uint8_t> rest() const { return m_rest; }
    bool empty() const { return m_rest.empty(); }

private:
    std::span<const std::uint8_t> m_rest;
};
