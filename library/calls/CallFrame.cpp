#include "CallFrame.h"

#include "NameText.h"

#include <algorithm>

CallFrame::CallFrame(const k4::EntryInfo &entry)
    : m_call(entry)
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
    m_call.setScalar(index, value);
}

void CallFrame::setBytes(std::size_t index, std::vector<std::uint8_t> bytes)
{
    if (entry().params[index].kind == k4::ParamKind::Text)
        m_call.setText(
            index, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    else
        m_bytes[index] = std::move(bytes);
}

bool CallFrame::prepare(QString &error)
{
    const k4::EntryInfo &info = entry();
    for (std::size_t i = 0; i < info.params.size(); ++i) {
        const k4::ParamInfo &param = info.params[i];
        if (!param.isBytes())
            continue;
        const std::int64_t offered = scalar(param.length);
        if (offered > kMostOffered) {
            error = QStringLiteral("%1: at most %2 bytes can be offered")
                        .arg(k4::NameText(param.length))
                        .arg(kMostOffered);
            return false;
        }
        std::vector<std::uint8_t> &bytes = m_bytes[i];
        const auto held = std::size_t(std::max<std::int64_t>(offered, 0)) + 1;
        bytes.resize(std::max(bytes.size(), held), 0);
        m_call.place(i, bytes.data());
    }
    m_call.takeOffered();
    for (std::size_t i = 0; i < info.params.size(); ++i) {
        const k4::ParamInfo &param = info.params[i];
        if (param.isScalar())
            m_givenScalars[i] = m_call.scalar(i);
        else if (param.kind == k4::ParamKind::Text)
            m_givenTexts[i] = m_call.text(i);
        else
            m_givenBytes[i] = m_bytes[i];
    }
    return true;
}

void CallFrame::restoreInputs()
{
    const k4::EntryInfo &info = entry();
    for (std::size_t i = 0; i < info.params.size(); ++i) {
        const k4::ParamInfo &param = info.params[i];
        if (param.isScalar()) {
            m_call.setScalar(i, m_givenScalars[i]);
        } else if (param.kind == k4::ParamKind::Text) {
            m_call.setText(i, m_givenTexts[i]);
        } else {
            // The same size: the bytes stay where the call's argument points.
            std::copy(m_givenBytes[i].begin(), m_givenBytes[i].end(), m_bytes[i].begin());
        }
    }
    m_call.takeOffered();
}

std::span<const std::uint8_t> CallFrame::offeredBytesAt(std::size_t index) const
{
    return std::span(m_bytes[index]).first(std::size_t(m_call.offered(index)));
}
