/*
 * Lends a call guarded blocks for its arguments and afterwards reports whether the library wrote
 * where it should not. The order matters: placeBytes while the call is decoded, placeRest once its
 * slots and texts are there, check after the library returned, withdraw last. m_lent joins these
 * steps: take fills it, check reads it and withdraw empties it. The blocks live in two sets used
 * by turns, which Withdrawn searches to tell a late write from one of the call in flight.
 */
#include "CallMemory.h"

#include <algorithm>
#include <cstring>

namespace {

// For the fault handler: the host's one call memory.
const CallMemory *g_memory = nullptr;

} // namespace

std::uint8_t *CallMemory::take(const k4::EntryInfo &entry, std::size_t index, std::uint32_t bytes)
{
    g_memory = this;
    // Kept per entry point and parameter: a repeated call finds its memory as it left it.
    std::unique_ptr<k4::GuardedBytes> &kept = m_sets[m_turn][std::size_t(entry.entry)][index];
    // A block is reused only for exactly the same size, since its checks count from the end of
    // what was offered: 100 bytes after 100 find the old block, 101 after 100 replace it.
    if (kept && kept->offered() == bytes) {
        kept->lend();
        kept->rearm();
    } else {
        kept = std::make_unique<k4::GuardedBytes>(bytes);
    }
    m_lent[index] = kept->valid() ? kept.get() : nullptr;
    return m_lent[index] ? kept->data() : nullptr;
}

std::uint8_t *CallMemory::placeBytes(const k4::EntryInfo &entry, std::size_t index,
                                     std::uint32_t bytes)
{
    return take(entry, index, bytes);
}

void CallMemory::placeRest(k4::host::HostCall &call)
{
    const k4::EntryInfo &entry = call.entry();
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        // A plain value stays in its slot; a scalar behind a pointer gets a block of just its
        // width, so that a wider write shows.
        if (param.isScalar() && param.kind != k4::ParamKind::Value) {
            if (std::uint8_t *to = take(entry, i, param.width)) {
                std::memcpy(to, call.slot(i), param.width);
                call.place(i, to);
            }
        } else if (param.kind == k4::ParamKind::Text && call.argument(i)) {
            const std::string &text = call.text(i);
            if (std::uint8_t *to = take(entry, i, std::uint32_t(text.size() + 1))) {
                std::memcpy(to, text.c_str(), text.size() + 1);
                call.place(i, to);
            }
        } else if (param.isBytes() && !param.isOutput() && m_lent[i]) {
            // Copied before the library runs, because check needs the bytes as they were given.
            const std::uint8_t *given = m_lent[i]->data();
            m_given[i].assign(given, given + m_lent[i]->offered());
        }
    }
}

std::optional<k4::host::Overrun> CallMemory::check(const k4::host::HostCall &call) const
{
    for (std::size_t i = 0; i < m_lent.size(); ++i) {
        if (!m_lent[i])
            continue;
        const std::uint32_t beyond = m_lent[i]->overrun();
        // One overrun is reported per call: the lowest parameter index wins, and within it a write
        // past the end wins over one before the start.
        const std::uint32_t before = beyond == 0 ? m_lent[i]->underrun() : 0;
        if (beyond != 0 || before != 0)
            return k4::host::Overrun{{},
                                     std::uint8_t(i),
                                     m_lent[i]->offered(),
                                     beyond != 0 ? beyond : before,
                                     false,
                                     beyond == 0,
                                     false};
    }
    const k4::EntryInfo &entry = call.entry();
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (!m_lent[i] || param.isOutput() || param.isScalar() || m_lent[i]->offered() == 0)
            continue;
        // The call's own string still holds the text as given, as placeRest pointed the argument
        // at the block instead.
        const void *given = param.kind == k4::ParamKind::Text
                                ? static_cast<const void *>(call.text(i).c_str())
                                : static_cast<const void *>(m_given[i].data());
        if (std::memcmp(m_lent[i]->data(), given, m_lent[i]->offered()) != 0)
            return k4::host::Overrun{{},  std::uint8_t(i), m_lent[i]->offered(), 0, false, false,
                                     true};
    }
    return std::nullopt;
}

void CallMemory::withdraw()
{
    for (std::size_t i = 0; i < m_lent.size(); ++i) {
        if (m_lent[i])
            m_lent[i]->withdraw();
        m_lent[i] = nullptr;
    }
    // What is kept follows the calls that are made, not the largest one ever made: large
    // memory is given back (a write after its call then meets no memory at all).
    for (auto &entry : m_sets[std::size_t(m_turn)]) {
        for (auto &memory : entry) {
            // A block of 65536 bytes is kept, one of 65537 is freed.
            if (memory && memory->offered() > kMostKeptBytes)
                memory.reset();
        }
    }
    for (std::vector<std::uint8_t> &given : m_given) {
        if (given.capacity() > kMostKeptBytes)
            given = {};
    }
    // Turns go 0, 1, 0, so a kept block is lent again two calls later at the earliest.
    m_turn = 1 - m_turn;
}

bool CallMemory::Withdrawn(const void *address)
{
    if (!g_memory)
        return false;
    const Lent &lent = g_memory->m_lent;
    for (const Set &set : g_memory->m_sets) {
        for (const auto &entry : set) {
            for (const auto &memory : entry) {
                if (memory && memory->holds(address) &&
                    std::find(lent.begin(), lent.end(), memory.get()) == lent.end())
                    return true;
            }
        }
    }
    return false;
}
