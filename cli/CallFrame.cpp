/*
 * Keeps the argument values of one library call and the array of pointers to them. The constructor
 * fills in defaults, the setters replace them, and prepare() sizes the buffers and collects the
 * pointers. Replacing bytes after prepare() leaves an old pointer behind, so prepare() has to run
 * again before the call.
 */
#include "CallFrame.h"

#include "NameText.h"

#include <QtGlobal>

#include <algorithm>

CallFrame::CallFrame(const k4::EntryInfo &entry)
    : m_entry(entry)
{
    const k4::CallProfile profile = k4::Profile(entry.entry);
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (param.isScalar())
            setScalar(i, profile.defaultScalar(param.name));
        else
            setBytes(i, profile.defaultBytes(param));
    }
}

void CallFrame::setScalar(std::size_t index, std::int64_t value)
{
    // Cleared first, so that a write narrower than the slot leaves no bytes of an earlier value.
    m_scalars[index] = 0;
    k4::WriteScalar(m_entry.params[index], &m_scalars[index], value);
}

void CallFrame::setBytes(std::size_t index, std::vector<std::uint8_t> bytes)
{
    m_bytes[index] = std::move(bytes);
}

bool CallFrame::prepare(QString &error)
{
    for (std::size_t i = 0; i < m_entry.params.size(); ++i) {
        const k4::ParamInfo &param = m_entry.params[i];
        if (param.isScalar()) {
            m_arguments[i] = &m_scalars[i];
            continue;
        }
        std::vector<std::uint8_t> &bytes = m_bytes[i];
        if (param.kind == k4::ParamKind::Text) {
            bytes.push_back(0);
            m_arguments[i] = bytes.data();
            continue;
        }
        const std::int64_t offered = scalar(param.length);
        if (offered > kMostOffered) {
            error = QStringLiteral("%1: at most %2 bytes can be offered")
                        .arg(NameText(param.length))
                        .arg(kMostOffered);
            return false;
        }
        // The extra byte keeps the pointer non-null even for a length of 0 or less. With 4 bytes
        // held and 20 offered, the buffer grows to 21, filled with zeros; a longer buffer is not
        // cut.
        const auto held = std::size_t(std::max<std::int64_t>(offered, 0)) + 1;
        bytes.resize(std::max(bytes.size(), held), 0);
        m_arguments[i] = bytes.data();
    }
    // Comes last because it reads through the pointers collected above.
    m_offered = k4::OfferedBytesOf(m_entry, m_arguments.data());
    return true;
}

std::size_t CallFrame::indexOf(std::string_view name) const
{
    const int index = m_entry.indexOf(name);
    // A wrong name is a mistake in the program, not in the input, so it ends the process.
    if (index < 0)
        qFatal("%s has no parameter %.*s", m_entry.name.data(), int(name.size()), name.data());
    return std::size_t(index);
}

std::int64_t CallFrame::scalar(std::string_view name) const
{
    const std::size_t index = indexOf(name);
    return k4::ReadScalar(m_entry.params[index], &m_scalars[index]);
}

std::span<const std::uint8_t> CallFrame::offeredBytes(std::string_view name) const
{
    const std::size_t index = indexOf(name);
    // Meaningful only after prepare(), which works out the offered sizes.
    return std::span(m_bytes[index]).first(std::size_t(m_offered[index]));
}

std::span<const std::uint8_t> CallFrame::heldBytes(std::string_view name) const
{
    return m_bytes[indexOf(name)];
}
