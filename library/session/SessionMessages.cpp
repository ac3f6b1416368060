/*
 * Packs and unpacks what k4call and a session's process say to each other. Bytes off a connection
 * gather in a buffer; TakeFrame cuts the first frame from it, and a decoder then reads that
 * frame's payload field by field. An encoder writes its fields in the order in which the decoder
 * reads them, so the two must change together. No state is shared: buffers and results are the
 * caller's.
 */
#include "SessionMessages.h"

#include <cstring>

namespace k4::session {

namespace {

std::uint64_t U64(k4::host::Reader &reader)
{
    std::uint64_t value = 0;
    reader.bytes(&value, 8);
    return value;
}

void U64(k4::host::Writer &writer, std::uint64_t value)
{
    writer.bytes(&value, 8);
}

} // namespace

bool WholeFrame(const std::vector<std::uint8_t> &bytes)
{
    if (bytes.size() < k4::host::kFrameHeader)
        return false;
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    // A length over the limit counts as whole too, so that the caller goes on to TakeFrame, which
    // marks it broken, instead of waiting for more. With 5 header bytes, a payload of 8 is whole
    // at 13 bytes.
    return length > k4::host::kLargestPayload || bytes.size() >= k4::host::kFrameHeader + length;
}

bool TakeFrame(std::vector<std::uint8_t> &bytes, Frame &frame, bool &broken)
{
    if (bytes.size() < k4::host::kFrameHeader)
        return false;
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data(), 4);
    // The bytes stay in the buffer, so a later call fails the same way: where a next frame would
    // begin can no longer be told.
    if (length > k4::host::kLargestPayload) {
        broken = true;
        return false;
    }
    const std::size_t whole = k4::host::kFrameHeader + length;
    if (bytes.size() < whole)
        return false;
    frame.kind = bytes[4];
    frame.payload.assign(bytes.begin() + std::ptrdiff_t(k4::host::kFrameHeader),
                         bytes.begin() + std::ptrdiff_t(whole));
    bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(whole));
    return true;
}

void Encode(const Hello &hello, std::vector<std::uint8_t> &out)
{
    k4::host::Writer frame(out, AsMessage(Kind::Hello));
    frame.u8(std::uint8_t(hello.purpose));
    U64(frame, hello.processId);
    frame.u32(hello.timeoutMs);
    frame.u8(std::uint8_t(hello.asked));
    frame.text(hello.file);
    frame.finish();
}

bool Decode(const Frame &frame, Hello &hello)
{
    if (!frame.is(Kind::Hello))
        return false;
    k4::host::Reader reader = frame.reader();
    const std::uint8_t purpose = reader.u8();
    hello.processId = U64(reader);
    hello.timeoutMs = reader.u32();
    const std::uint8_t asked = reader.u8();
    hello.file = reader.stringText();
    // Checked before the casts, so that neither enum gets a value it does not name. Other fields
    // are written by then: `hello` counts only when true comes back.
    if (purpose > std::uint8_t(Purpose::Status) || asked > std::uint8_t(Asked::File))
        return false;
    hello.purpose = Purpose(purpose);
    hello.asked = Asked(asked);
    return reader.atEnd();
}

void Encode(const Welcome &welcome, std::vector<std::uint8_t> &out)
{
    k4::host::Writer frame(out, AsMessage(Kind::Welcome));
    frame.text(welcome.file);
    // The number of names is not sent, so both ends must have the same entry points.
    for (const std::string &name : welcome.exportNames)
        frame.text(name);
    U64(frame, welcome.sessionProcessId);
    U64(frame, welcome.hostProcessId);
    frame.text(welcome.endedHow);
    frame.text(welcome.endedText);
    frame.finish();
}

bool Decode(const Frame &frame, Welcome &welcome)
{
    if (!frame.is(Kind::Welcome))
        return false;
    k4::host::Reader reader = frame.reader();
    welcome.file = reader.stringText();
    for (std::string &name : welcome.exportNames)
        name = reader.stringText();
    welcome.sessionProcessId = U64(reader);
    welcome.hostProcessId = U64(reader);
    welcome.endedHow = reader.text();
    welcome.endedText = reader.text();
    return reader.atEnd();
}

void EncodeNumber(Kind kind, std::uint64_t number, std::vector<std::uint8_t> &out)
{
    k4::host::Writer frame(out, AsMessage(kind));
    U64(frame, number);
    frame.finish();
}

// Does not look at the kind; the caller has to match that first.
std::optional<std::uint64_t> DecodeNumber(const Frame &frame)
{
    k4::host::Reader reader = frame.reader();
    const std::uint64_t number = U64(reader);
    if (!reader.atEnd())
        return std::nullopt;
    return number;
}

void EncodeTexts(Kind kind, const std::vector<std::string> &texts, std::vector<std::uint8_t> &out)
{
    k4::host::Writer frame(out, AsMessage(kind));
    for (const std::string &text : texts)
        frame.text(text);
    frame.finish();
}

// `count` must be the number encoded: a HostEnded of two texts read with 1 leaves bytes over and
// gives nullopt.
std::optional<std::vector<std::string>> DecodeTexts(const Frame &frame, std::size_t count)
{
    k4::host::Reader reader = frame.reader();
    std::vector<std::string> texts(count);
    for (std::string &text : texts)
        text = reader.text();
    if (!reader.atEnd())
        return std::nullopt;
    return texts;
}

} // namespace k4::session
