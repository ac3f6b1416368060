// One call of any entry point, its arguments chosen by a source, made from the description
// alone: each buffer and record holds exactly the bytes its length offers, with guard bytes
// behind them, and any pointer may be null.
#pragma once

#include "CommunicationLibrary.h"
#include "EntryPoints.h"
#include "GuardedBuffer.h"

#include <array>
#include <optional>
#include <string>

// A source has:
//   std::int64_t scalar(const k4::ParamInfo &param, bool isLength);
//   bool null(const k4::ParamInfo &param);     // asked for every parameter passed by address
//   std::string text();
//   void fill(const k4::ParamInfo &param, std::uint8_t *bytes, std::int32_t count);
class AnyCall {
public:
    // More is not offered: such a length comes with a null buffer.
    static constexpr std::int64_t kMostBytes = 70000;

    template <typename Source>
    AnyCall(const k4::EntryInfo &entry, Source &source)
        : m_entry(entry)
    {
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            const k4::ParamInfo &param = entry.params[i];
            if (param.isScalar()) {
                k4::WriteScalar(param, &m_scalars[i], source.scalar(param, isLength(i)));
                const bool byValue = param.kind == k4::ParamKind::Value;
                m_arguments[i] = byValue || !source.null(param) ? &m_scalars[i] : nullptr;
            } else if (param.kind == k4::ParamKind::Text && !source.null(param)) {
                m_texts[i] = source.text();
                m_arguments[i] = m_texts[i].data();
            }
        }
        // Every length is known now, also one whose pointer is null.
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            const k4::ParamInfo &param = entry.params[i];
            if (!param.isBytes())
                continue;
            const auto length = std::size_t(entry.indexOf(param.length));
            const std::int64_t offered = k4::ReadScalar(entry.params[length], &m_scalars[length]);
            const bool null = source.null(param);
            if (offered > kMostBytes || null)
                continue;
            GuardedBuffer &bytes = m_bytes[i].emplace(int(offered));
            source.fill(param, bytes.data(), bytes.offered());
            m_arguments[i] = bytes.data();
        }
    }

    const k4::EntryInfo &entry() const { return m_entry; }

    std::int32_t make(CommunicationLibrary &library)
    {
        return library.call(m_entry.entry, m_arguments.data()).code();
    }

    // No call wrote beyond the bytes it was offered.
    bool guardsIntact() const
    {
        for (const auto &bytes : m_bytes) {
            if (bytes && !bytes->guardIntact())
                return false;
        }
        return true;
    }

private:
    bool isLength(std::size_t index) const
    {
        for (const k4::ParamInfo &param : m_entry.params) {
            if (param.isBytes() && param.length == m_entry.params[index].name)
                return true;
        }
        return false;
    }

    const k4::EntryInfo &m_entry;
    // 8-byte slots: each scalar's address suits every width.
    std::array<std::int64_t, k4::kMostParameters> m_scalars{};
    std::array<std::string, k4::kMostParameters> m_texts;
    std::array<std::optional<GuardedBuffer>, k4::kMostParameters> m_bytes;
    std::array<void *, k4::kMostParameters> m_arguments{};
};
