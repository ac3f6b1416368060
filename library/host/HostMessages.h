// The messages between the tool and its library host, encoded and decoded from the entry
// points' description alone: no code per entry point on either side. Plain C++, no Qt.
//
// Every message is a frame: 4 bytes payload length, 1 byte message kind, the payload. Numbers
// are in the machine's own byte order (both ends run on the same machine).
//   Ready     host → tool, once, after loading: u32 kReadyMark, u32 protocol version, u64 the
//             description's hash (the two say which build the host is of; a host of protocol 1
//             sent neither), u8 loaded, text (the file loaded, or the loader's reason why not);
//             when loaded, per entry point in order a text: the name it is exported by, or empty
//   Call      tool → host: u32 call number, u8 entry, u32 the processor that the caller ran on
//             as it sent the call (kNoProcessor when not known), then per parameter in order: a
//             scalar's `width` bytes (the value, or the value behind its pointer), a text as u8
//             present + text, a buffer or record as u32 bytes offered + those bytes
//   Returned  host → tool: u32 call number, u8 entry (both as the call's), i32 code, u8 entry
//             missing, then per output parameter: a scalar's `width` bytes after the call, an
//             OUT buffer's or record's offered bytes
//   Overrun   host → tool, instead of Returned: u32 call number, u8 entry, u8 parameter, u32
//             bytes offered, u32 bytes beyond the last one offered (or before the first) that
//             were reached, u8 trapped (the access reached the guard page and the host ends),
//             u8 before (the bytes reached lie before the offered ones), u8 input (the library
//             wrote into the bytes of an input; then `beyond` is 0)
// A text is u32 length + its bytes. An answer whose call number or entry is not the call's is a
// protocol fault: the tool ends the host.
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

// The layout of the frames: raised with every change to it. 1 had no version in Ready, 2 no
// processor in Call.
inline constexpr std::uint32_t kProtocolVersion = 3;
// The first bytes of a Ready payload since protocol 2: "K4HP".
inline constexpr std::uint32_t kReadyMark = 0x5048344B;

// What a host's build must share with the tool's: the protocol and the entry points' names,
// kinds, widths, signs, lengths and directions (a hash of them, made at compile time).
struct HostBuild {
    std::uint32_t protocol = 0;
    std::uint64_t description = 0;
    bool operator==(const HostBuild &) const = default;
};

constexpr std::uint64_t DescriptionHash()
{
    // FNV-1a over every field of the description, each name followed by a zero byte.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&hash](std::uint8_t byte) {
        hash = (hash ^ byte) * 0x100000001b3ull;
    };
    const auto addName = [&add](std::string_view name) {
        for (const char c : name)
            add(std::uint8_t(c));
        add(0);
    };
    for (const EntryInfo &entry : kEntries) {
        addName(entry.name);
        for (const ParamInfo &param : entry.params) {
            addName(param.name);
            add(std::uint8_t(param.kind));
            add(param.width);
            add(param.isSigned ? 1 : 0);
            addName(param.length);
            add(std::uint8_t(param.direction));
        }
        add(0xFF);
    }
    return hash;
}

inline constexpr HostBuild kThisBuild{kProtocolVersion, DescriptionHash()};
// The protocol and description as a person reads them: "protocol 2 (description 1a2b…)".
std::string BuildText(const HostBuild &build);
// The host's exit status when the library closed the descriptors of its pipe to the tool.
inline constexpr int kPipeClosedExit = 124;
// The host's exit status when the library wrote into memory lent to a call that had returned.
inline constexpr int kLateWriteExit = 123;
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

// The build that a Ready payload names: protocol 1 (description 0) when it has no mark.
HostBuild ReadyBuild(Reader payload);

// Every answer names the call it answers.
struct CallTag {
    std::uint32_t number = 0;
    std::uint8_t entry = 0;
    bool operator==(const CallTag &) const = default;
};
// An answer's tag, read from its payload's start without taking it: false when it has none.
bool PeekTag(const Reader &payload, CallTag &tag);

struct Ready {
    bool loaded = false;
    std::string text;
    FoundExports exportNames;
    HostBuild build = kThisBuild;
};
void EncodeReady(const Ready &ready, std::vector<std::uint8_t> &out);
// False also for a host of another build (ReadyBuild() tells which): the rest is not read.
bool DecodeReady(Reader &payload, Ready &ready);

// The processor that the calling thread runs on now, for the host to serve the call on it (a
// wake-up on the caller's own processor is several times quicker than one on an idle other);
// kNoProcessor when the system does not say. Per platform in HostProcessor_unix.cpp and _win.cpp.
inline constexpr std::uint32_t kNoProcessor = 0xFFFFFFFF;
std::uint32_t ThisProcessor();

// The tool: a call's inputs, and the bytes offered that it must remember for the answer.
void EncodeCall(std::uint32_t number, const EntryInfo &entry, Arguments arguments,
                std::vector<std::uint8_t> &out, Offered &offered,
                std::uint32_t processor = ThisProcessor());
// The tool: the answer written back into the caller's arguments. False when it does not fit the
// call (then nothing is trusted); the tag, which the caller checks first (PeekTag), is taken.
bool DecodeReturned(const EntryInfo &entry, Arguments arguments, const Offered &offered,
                    Reader &payload, CallResult &result);

// The host: where one decoded call lives. `place` gives the memory for a buffer or record of
// `bytes` bytes (parameter `index`); scalars and texts are held in the call.
using HostCall = CallArguments;
// False when the payload is not a call as EncodeCall makes it: cut short, longer, or a buffer
// or record whose bytes are not as many as its length offers, a flag byte other than 0 or 1, a
// text with a zero byte in it or one that is missing but not empty.
using PlaceBytes = std::function<std::uint8_t *(std::size_t index, std::uint32_t bytes)>;
// `processor`, when given, takes the caller's processor.
bool DecodeCall(Reader &payload, std::uint32_t &number, HostCall &call, const PlaceBytes &place,
                std::uint32_t *processor = nullptr);
void EncodeReturned(std::uint32_t number, const HostCall &call, const CallResult &result,
                    std::vector<std::uint8_t> &out);

struct Overrun {
    CallTag call;
    std::uint8_t parameter = 0;
    std::uint32_t offered = 0;
    std::uint32_t beyond = 0;
    bool trapped = false;
    bool before = false;
    bool input = false;
};
inline constexpr std::size_t kOverrunFrame = kFrameHeader + 17;
// Without allocation, so that a fault handler can send it.
std::array<std::uint8_t, kOverrunFrame> OverrunFrame(const Overrun &overrun);
// The tag included.
bool DecodeOverrun(Reader &payload, Overrun &overrun);

} // namespace k4::host
