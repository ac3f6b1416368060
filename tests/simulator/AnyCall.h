// One call of any entry point, its arguments chosen by a source, made from the description
// alone: each buffer and record holds exactly the bytes its length offers, in guarded memory
// (check bytes before and after, then trapping pages), and any pointer may be null.
#pragma once

#include "CallArguments.h"
#include "CommunicationLibrary.h"
#include "EntryPoints.h"
#include "GuardedBytes.h"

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
        : m_call(entry)
    {
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            const k4::ParamInfo &param = entry.params[i];
            if (param.isScalar()) {
                m_call.setScalar(i, source.scalar(param, isLength(i)));
                m_call.passScalar(i, param.kind == k4::ParamKind::Value || !source.null(param));
            } else if (param.kind == k4::ParamKind::Text) {
                const bool null = source.null(param);
                m_call.setText(i, null ? std::string() : source.text(), !null);
            }
        }
        // Every length is known now, also one whose pointer is null.
        m_call.takeOffered();
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            const k4::ParamInfo &param = entry.params[i];
            if (!param.isBytes())
                continue;
            const std::int64_t offered = m_call.offered(i);
            const bool null = source.null(param);
            if (offered > kMostBytes || null)
                continue;
            k4::GuardedBytes &bytes = m_bytes[i].emplace(std::uint32_t(offered));
            source.fill(param, bytes.data(), bytes.offered());
            m_call.place(i, bytes.data());
        }
    }

    const k4::EntryInfo &entry() const { return m_call.entry(); }

    std::int32_t make(k4::CommunicationLibrary &library)
    {
        return library.call(m_call.entry().entry, m_call.arguments()).code();
    }

    // No call wrote beyond or before the bytes it was offered.
    bool guardsIntact() const
    {
        for (const auto &bytes : m_bytes) {
            if (bytes && !bytes->intact())
                return false;
        }
        return true;
    }

private:
    bool isLength(std::size_t index) const
    {
        const k4::EntryInfo &entry = m_call.entry();
        for (const k4::ParamInfo &param : entry.params) {
            if (param.isBytes() && param.length == entry.params[index].name)
                return true;
        }
        return false;
    }

    k4::CallArguments m_call;
    std::array<std::optional<k4::GuardedBytes>, k4::kMostParameters> m_bytes;
};
