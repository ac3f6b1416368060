// The messages between the tool and its library host, encoded and decoded from the entry
// points' description alone: no code per entry point on either side. Plain C++, no Qt.
//
// Every message is a frame: 4 bytes payload length, 1 byte message kind, the payload. Numbers
// are in the machine's own byte order (both ends run on the same machine).
//   Ready     host → tool, once, after loading: u8 loaded, text (the file loaded, or the
//             loader's reason why not);
//             when loaded, per entry point in order a text: the name it is exported by, or empty
//   Call      tool → host: u8 entry, then per parameter in order: a scalar's `width` bytes (the
//             value, or the value behind its pointer), a text as u8 present + text, a buffer or
//             record as u32 bytes offered + those bytes
//   Returned  host → tool: i32 code, u8 entry missing, then per output parameter: a scalar's
//             `width` bytes after the call, an OUT buffer's or record's offered bytes
//   Overrun   host → tool, instead of Returned: u8 parameter, u32 bytes offered, u32 bytes
//             beyond the last one offered (or before the first) that were reached, u8 trapped
//             (the access reached the guard page and the host ends), u8 before (the bytes
//             reached lie before the offered ones)
// A text is u32 length + its bytes.
#pragma once

#include "CallArguments.h"
#include "CommunicationLibrary.h"
#include "EntryPoints.h"
#include "ExportNames.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace k4::host {

static_assert(std::endian::native == std::endian::little,
              "scalars are copied by their first `width` bytes");

enum class Message : std::uint8_t { Ready = 1, Call = 2, Returned = 3, Overrun = 4 };

inline constexpr std::size_t kFrameHeader = 5;
// The host's exit status when the library closed the descriptors of its pipe to the tool.
inline constexpr int kPipeClosedExit = 124;
// No call of the description needs more; anything larger is a broken stream.
inline constexpr std::uint32_t kLargestPayload = 64u << 20;

// The bytes offered for each buffer and record of one call, taken before the call: the library
// may change the length parameter, the bytes handed back are still those offered.
using Offered = std::array<std::uint32_t, kMostParameters>;

// A frame's header; false when it cannot start a frame.
bool ReadHeader(const std::uint8_t *header, Message &kind, std::uint32_t &length);

// Reads a payload front to back; any read past its end makes it fail for good.
class Reader {
public:
    Reader(const std::uint8_t *payload, std::size_t length)
        : m_at(payload)
        , m_left(length)
    {
    }

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_ok && m_left == 0; }
    bool bytes(void *to, std::size_t count);
    // The next `count` bytes in place; null when there are fewer.
    const std::uint8_t *take(std::size_t count);
    std::uint8_t u8();
    std::uint32_t u32();
    // A flag byte as it is written: 0 or 1; any other value fails the reader.
    bool flag();
    std::string text();
    // A text as a C string makes it: one with a zero byte before its end fails the reader.
    std::string stringText();

private:
    const std::uint8_t *m_at;
    std::size_t m_left;
    bool m_ok = true;
};

// Appends one frame to a byte vector; the length is filled in by finish().
class Writer {
public:
    Writer(std::vector<std::uint8_t> &out, Message kind);

    void bytes(const void *from, std::size_t count);
    void u8(std::uint8_t value) { bytes(&value, 1); }
    void u32(std::uint32_t value) { bytes(&value, 4); }
    void text(std::string_view value);
    void finish();

private:
    std::vector<std::uint8_t> &m_out;
    std::size_t m_start;
};

struct Ready {
    bool loaded = false;
    std::string text;
    FoundExports exportNames;
};
void EncodeReady(const Ready &ready, std::vector<std::uint8_t> &out);
bool DecodeReady(Reader &payload, Ready &ready);

// The tool: a call's inputs, and the bytes offered that it must remember for the answer.
void EncodeCall(const EntryInfo &entry, Arguments arguments, std::vector<std::uint8_t> &out,
                Offered &offered);
// The tool: the answer written back into the caller's arguments. False when it does not fit the
// call (then nothing is trusted).
bool DecodeReturned(const EntryInfo &entry, Arguments arguments, const Offered &offered,
                    Reader &payload, CallResult &result);

// The host: where one decoded call lives. `place` gives the memory for a buffer or record of
// `bytes` bytes (parameter `index`); scalars and texts are held in the call.
using HostCall = CallArguments;
// False when the payload is not a call as EncodeCall makes it: cut short, longer, or a buffer
// or record whose bytes are not as many as its length offers, a flag byte other than 0 or 1, a
// text with a zero byte in it or one that is missing but not empty.
using PlaceBytes = std::function<std::uint8_t *(std::size_t index, std::uint32_t bytes)>;
bool DecodeCall(Reader &payload, HostCall &call, const PlaceBytes &place);
void EncodeReturned(const HostCall &call, const CallResult &result, std::vector<std::uint8_t> &out);

struct Overrun {
    std::uint8_t parameter = 0;
    std::uint32_t offered = 0;
    std::uint32_t beyond = 0;
    bool trapped = false;
    bool before = false;
};
inline constexpr std::size_t kOverrunFrame = kFrameHeader + 11;
// Without allocation, so that a fault handler can send it.
std::array<std::uint8_t, kOverrunFrame> OverrunFrame(const Overrun &overrun);
bool DecodeOverrun(Reader &payload, Overrun &overrun);

} // namespace k4::host
