/*
 * Keeps the storage behind one call's argument array and points the array's elements into it.
 * After start(), the setters fill slots and texts. takeOffered() reads the slots as they stand, so
 * it belongs after the last length is set and before the call.
 */
#include "CallArguments.h"

namespace k4 {

void CallArguments::start(const EntryInfo &entry)
{
    m_entry = &entry;
    m_slots.fill(0);
    m_offered.fill(0);
    m_arguments.fill(nullptr);
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const ParamKind kind = entry.params[i].kind;
        if (entry.params[i].isScalar())
            m_arguments[i] = &m_slots[i];
        else if (kind == ParamKind::Text)
            setText(i, {});
    }
}

std::int64_t CallArguments::scalar(std::size_t index) const
{
    return ReadScalar(m_entry->params[index], &m_slots[index]);
}

void CallArguments::setScalar(std::size_t index, std::int64_t value)
{
    // WriteScalar touches only the parameter's width; without this the slot's other bytes would
    // keep an earlier value.
    m_slots[index] = 0;
    WriteScalar(m_entry->params[index], &m_slots[index], value);
}

void CallArguments::passScalar(std::size_t index, bool passed)
{
    m_arguments[index] = passed ? &m_slots[index] : nullptr;
}

void CallArguments::setText(std::size_t index, std::string_view text, bool passed)
{
    // A copy of the caller's text: whatever the library does to it stays here.
    m_texts[index].assign(text);
    m_arguments[index] = passed ? m_texts[index].data() : nullptr;
}

void CallArguments::takeOffered()
{
    for (std::size_t i = 0; i < m_entry->params.size(); ++i) {
        const ParamInfo &param = m_entry->params[i];
        if (!param.isBytes())
            continue;
        // The cast is sound because LengthsResolve refuses, at compile time, an entry whose length
        // names no scalar.
        const auto length = std::size_t(m_entry->indexOf(param.length));
        const std::int64_t offered = scalar(length);
        m_offered[i] = offered > 0 ? offered : 0;
    }
}

} // namespace k4
