#include "HostMessages.h"

#include <cstdio>
#include <cstring>

namespace k4::host {

namespace {

static_assert(std::size(kEntries) < 256);

} // namespace

bool ReadHeader(const std::uint8_t *header, Message &kind, std::uint32_t &length)
{
    std::memcpy(&length, header, 4);
    kind = Message(header[4]);
    return length <= kLargestPayload && header[4] >= std::uint8_t(Message::Ready) &&
           header[4] <= std::uint8_t(Message::Overrun);
}

bool Reader::bytes(void *to, std::size_t count)
{
    const std::uint8_t *from = take(count);
    if (from && count > 0)
        std::memcpy(to, from, count);
    return from != nullptr;
}

const std::uint8_t *Reader::take(std::size_t count)
{
    if (!m_ok || count > m_left) {
        m_ok = false;
        return nullptr;
    }
    const std::uint8_t *at = m_at;
    m_at += count;
    m_left -= count;
    return at;
}

std::uint8_t Reader::u8()
{
    std::uint8_t value = 0;
    bytes(&value, 1);
    return value;
}

std::uint32_t Reader::u32()
{
    std::uint32_t value = 0;
    bytes(&value, 4);
    return value;
}

bool Reader::flag()
{
    const std::uint8_t value = u8();
    if (value > 1)
        m_ok = false;
    return value == 1;
}

std::string Reader::stringText()
{
    std::string value = text();
    if (value.find('\0') != std::string::npos)
        m_ok = false;
    return value;
}

std::string Reader::text()
{
    const std::uint32_t length = u32();
    const std::uint8_t *from = take(length);
    return from ? std::string(reinterpret_cast<const char *>(from), length) : std::string();
}

Writer::Writer(std::vector<std::uint8_t> &out, Message kind)
    : m_out(out)
    , m_start(out.size())
{
    out.resize(m_start + kFrameHeader);
    out[m_start + 4] = std::uint8_t(kind);
}

void Writer::bytes(const void *from, std::size_t count)
{
    const auto *first = static_cast<const std::uint8_t *>(from);
    m_out.insert(m_out.end(), first, first + count);
}

void Writer::text(std::string_view value)
{
    u32(std::uint32_t(value.size()));
    bytes(value.data(), value.size());
}

void Writer::finish()
{
    const auto length = std::uint32_t(m_out.size() - m_start - kFrameHeader);
    std::memcpy(m_out.data() + m_start, &length, 4);
}

HostBuild ReadyBuild(Reader payload)
{
    if (payload.u32() != kReadyMark || !payload.ok())
        return {1, 0};
    HostBuild build;
    build.protocol = payload.u32();
    payload.bytes(&build.description, 8);
    return payload.ok() ? build : HostBuild{1, 0};
}

std::string BuildText(const HostBuild &build)
{
    if (build.protocol == 1 && build.description == 0)
        return "protocol 1 (which names no description)";
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(build.description));
    return "protocol " + std::to_string(build.protocol) + " (description " + hex + ")";
}

bool PeekTag(const Reader &payload, CallTag &tag)
{
    Reader copy = payload;
    tag.number = copy.u32();
    tag.entry = copy.u8();
    return copy.ok();
}

namespace {

void WriteTag(Writer &frame, std::uint32_t number, Entry entry)
{
    frame.u32(number);
    frame.u8(std::uint8_t(entry));
}

} // namespace

void EncodeReady(const Ready &ready, std::vector<std::uint8_t> &out)
{
    Writer frame(out, Message::Ready);
    frame.u32(kReadyMark);
    frame.u32(ready.build.protocol);
    frame.bytes(&ready.build.description, 8);
    frame.u8(ready.loaded ? 1 : 0);
    frame.text(ready.text);
    if (ready.loaded) {
        for (const std::string &name : ready.exportNames)
            frame.text(name);
    }
    frame.finish();
}

bool DecodeReady(Reader &payload, Ready &ready)
{
    ready.build = ReadyBuild(payload);
    if (ready.build != kThisBuild)
        return false;
    payload.take(16);
    ready.loaded = payload.flag();
    ready.text = payload.stringText();
    if (ready.loaded) {
        for (std::string &name : ready.exportNames)
            name = payload.stringText();
    }
    return payload.atEnd();
}

void EncodeCall(std::uint32_t number, const EntryInfo &entry, Arguments arguments,
                std::vector<std::uint8_t> &out, Offered &offered, std::uint32_t processor)
{
    Writer frame(out, Message::Call);
    WriteTag(frame, number, entry.entry);
    frame.u32(processor);
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const ParamInfo &param = entry.params[i];
        if (param.isScalar()) {
            frame.bytes(arguments[i], param.width);
        } else if (param.kind == ParamKind::Text) {
            const auto *text = static_cast<const char *>(arguments[i]);
            frame.u8(text ? 1 : 0);
            frame.text(text ? std::string_view(text) : std::string_view());
        } else {
            offered[i] = std::uint32_t(OfferedBytes(entry, i, arguments));
            frame.u32(offered[i]);
            frame.bytes(arguments[i], offered[i]);
        }
    }
    frame.finish();
}

bool DecodeReturned(const EntryInfo &entry, Arguments arguments, const Offered &offered,
                    Reader &payload, CallResult &result)
{
    payload.take(5); // the tag
    std::int32_t code = 0;
    payload.bytes(&code, 4);
    const bool missing = payload.flag();
    // The host sends no code for an entry point that the library lacks.
    if (missing && code != 0)
        return false;
    // Checked whole before anything is written back.
    Reader check = payload;
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const ParamInfo &param = entry.params[i];
        if (!param.isOutput())
            continue;
        if (param.isScalar()) {
            check.take(param.width);
        } else {
            if (check.u32() != offered[i])
                return false;
            check.take(offered[i]);
        }
    }
    if (!payload.ok() || !check.atEnd())
        return false;
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const ParamInfo &param = entry.params[i];
        if (!param.isOutput())
            continue;
        if (param.isScalar()) {
            payload.bytes(arguments[i], param.width);
        } else {
            payload.u32();
            payload.bytes(arguments[i], offered[i]);
        }
    }
    result = missing ? CallResult::missing(entry.name.data()) : CallResult(code);
    return true;
}

bool DecodeCall(Reader &payload, std::uint32_t &number, HostCall &call, const PlaceBytes &place,
                std::uint32_t *processor)
{
    number = payload.u32();
    const std::uint8_t index = payload.u8();
    const std::uint32_t caller = payload.u32();
    if (processor)
        *processor = caller;
    if (!payload.ok() || index >= kEntryCount)
        return false;
    const EntryInfo &entry = kEntries[index];
    call.start(entry);
    Offered given{};
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const ParamInfo &param = entry.params[i];
        if (param.isScalar()) {
            payload.bytes(call.slot(i), param.width);
        } else if (param.kind == ParamKind::Text) {
            const bool present = payload.flag();
            const std::string text = payload.stringText();
            // A null text is sent empty.
            if (!present && !text.empty())
                return false;
            call.setText(i, text, present);
        } else {
            given[i] = payload.u32();
            const std::uint8_t *from = payload.take(given[i]);
            if (!from)
                return false;
            std::uint8_t *to = place(i, given[i]);
            if (!to)
                return false;
            std::memcpy(to, from, given[i]);
            call.place(i, to);
        }
    }
    // The library is told the bytes by their length: the memory given must hold as many, else
    // a write within them would be reported as an overrun, or one beyond them go unseen.
    call.takeOffered();
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        if (entry.params[i].isBytes() && std::int64_t(given[i]) != call.offered(i))
            return false;
    }
    return payload.atEnd();
}

void EncodeReturned(std::uint32_t number, const HostCall &call, const CallResult &result,
                    std::vector<std::uint8_t> &out)
{
    Writer frame(out, Message::Returned);
    WriteTag(frame, number, call.entry().entry);
    const std::int32_t code = result.code();
    frame.bytes(&code, 4);
    frame.u8(result.state() == CallResult::State::Missing ? 1 : 0);
    const EntryInfo &entry = call.entry();
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const ParamInfo &param = entry.params[i];
        if (!param.isOutput())
            continue;
        if (param.isScalar()) {
            frame.bytes(call.argument(i), param.width);
        } else {
            const auto offered = std::uint32_t(call.offered(i));
            frame.u32(offered);
            frame.bytes(call.argument(i), offered);
        }
    }
    frame.finish();
}

std::array<std::uint8_t, kOverrunFrame> OverrunFrame(const Overrun &overrun)
{
    std::array<std::uint8_t, kOverrunFrame> frame{};
    const std::uint32_t length = kOverrunFrame - kFrameHeader;
    std::memcpy(frame.data(), &length, 4);
    frame[4] = std::uint8_t(Message::Overrun);
    std::memcpy(frame.data() + 5, &overrun.call.number, 4);
    frame[9] = overrun.call.entry;
    frame[10] = overrun.parameter;
    std::memcpy(frame.data() + 11, &overrun.offered, 4);
    std::memcpy(frame.data() + 15, &overrun.beyond, 4);
    frame[19] = overrun.trapped ? 1 : 0;
    frame[20] = overrun.before ? 1 : 0;
    frame[21] = overrun.input ? 1 : 0;
    return frame;
}

bool DecodeOverrun(Reader &payload, Overrun &overrun)
{
    overrun.call.number = payload.u32();
    overrun.call.entry = payload.u8();
    overrun.parameter = payload.u8();
    overrun.offered = payload.u32();
    overrun.beyond = payload.u32();
    overrun.trapped = payload.flag();
    overrun.before = payload.flag();
    overrun.input = payload.flag();
    return payload.atEnd();
}

} // namespace k4::host
