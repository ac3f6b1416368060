// The messages between k4call and a session's process, in the library host's framing and
// encoding (HostMessages.h): 4 bytes payload length, 1 byte kind, the payload. A call and its
// answer are the host's own Call and Returned frames; the kinds below are the session's.
//   Hello        k4call → session: u8 purpose (calls, end), u64 k4call's process id, u32 its
//                --timeout in ms (0: none), u8 library asked for (any, the simulated controller,
//                a file), text the file
//   Queued       session → k4call: u64 process id of the k4call that holds the session
//   Welcome      session → k4call, its turn: text library file, per entry point the name it is
//                exported by, u64 session's process id, u64 library host's process id (0: none
//                runs now), text how the host ended when none runs (empty: none ended), text
//                the whole message
//   Refused      session → k4call: text why; the session closes the connection
//   NotCompleted session → k4call, instead of Returned: text the reason
//   HostEnded    session → k4call, between calls: text how, text the whole message
//   Ended        session → k4call, the answer to --end: u64 calls made
//   Status       session → k4call, the answer to --sessions at once: text its state (JSON)
#pragma once

#include "ExportNames.h"
#include "HostMessages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace k4::session {

// Beyond the host's kinds, so that a frame of one never reads as one of the other.
enum class Kind : std::uint8_t {
    Hello = 32,
    Queued,
    Welcome,
    Refused,
    NotCompleted,
    HostEnded,
    Ended,
    Status,
};

inline k4::host::Message AsMessage(Kind kind)
{
    return k4::host::Message(kind);
}

struct Frame {
    std::uint8_t kind = 0;
    std::vector<std::uint8_t> payload;
    bool is(Kind wanted) const { return kind == std::uint8_t(wanted); }
    bool is(k4::host::Message wanted) const { return kind == std::uint8_t(wanted); }
    k4::host::Reader reader() const { return {payload.data(), payload.size()}; }
};

// Whether `bytes` begin with a whole frame (or with a header that no frame has).
bool WholeFrame(const std::vector<std::uint8_t> &bytes);
// Takes the first whole frame off `bytes`; false while it is not whole. `broken` is set for a
// header that no frame has.
bool TakeFrame(std::vector<std::uint8_t> &bytes, Frame &frame, bool &broken);

enum class Purpose : std::uint8_t { Calls = 0, End = 1, Status = 2 };
enum class Asked : std::uint8_t { Any = 0, Simulator = 1, File = 2 };

struct Hello {
    Purpose purpose = Purpose::Calls;
    std::uint64_t processId = 0;
    std::uint32_t timeoutMs = 0;
    Asked asked = Asked::Any;
    std::string file;
};
void Encode(const Hello &hello, std::vector<std::uint8_t> &out);
bool Decode(const Frame &frame, Hello &hello);

struct Welcome {
    std::string file;
    FoundExports exportNames;
    std::uint64_t sessionProcessId = 0;
    std::uint64_t hostProcessId = 0;
    std::string endedHow;
    std::string endedText;
};
void Encode(const Welcome &welcome, std::vector<std::uint8_t> &out);
bool Decode(const Frame &frame, Welcome &welcome);

// A frame of one number (Queued, Ended) or one or two texts (Refused, NotCompleted, HostEnded).
void EncodeNumber(Kind kind, std::uint64_t number, std::vector<std::uint8_t> &out);
std::optional<std::uint64_t> DecodeNumber(const Frame &frame);
void EncodeTexts(Kind kind, const std::vector<std::string> &texts, std::vector<std::uint8_t> &out);
std::optional<std::vector<std::string>> DecodeTexts(const Frame &frame, std::size_t count);

} // namespace k4::session
