#pragma once

#include <cstdint>
#include <string>

namespace k4 {

// Why a call did not complete, as fields: what a trace records and a replay or the monitor
// filters on. The operator's text is made from it in one place (CallCauseText.h).
struct CallCause {
    enum class Kind : std::uint8_t {
        Crashed,          // the host ended by a signal (`signal`) or an exception (`exception`)
        Exited,           // the host ended by itself with `status`
        PipeClosed,       // the host still ran, but closed the pipe it answers through
        TimedOut,         // ended after `limitMs` without an answer
        Stopped,          // ended by the operator
        Overran,          // wrote `bytes` before or beyond the `offered` bytes of `parameter`
        WroteInput,       // wrote into its input `parameter`
        WroteAfterReturn, // wrote into memory lent to `call` after it returned; host's `status`
        ProtocolFault,    // the host sent what the protocol does not carry (`detail`)
        HostNotStarted,   // no host could be started or load the library (`detail`)
        OtherBuild,       // the host is of another build (`detail`)
        Busy,             // another call was still waiting for the library
    };

    Kind kind = Kind::Exited;
    int signal = 0;              // Crashed on Unix
    std::uint32_t exception = 0; // Crashed on Windows
    int status = 0;              // Exited, WroteAfterReturn
    std::int64_t limitMs = 0;    // TimedOut
    std::string parameter;       // Overran, WroteInput: the parameter's name
    std::uint32_t bytes = 0;     // Overran: how far the library went
    std::uint32_t offered = 0;   // Overran: the bytes offered
    bool before = false;         // Overran: before the bytes offered, not beyond them
    bool trapped = false;        // Overran: the host was stopped where it went, and ended
    std::string call;            // WroteAfterReturn: the entry point whose memory it was
    // The operator's words that hold no field to filter on (a protocol fault's, a start's);
    // not recorded in a trace, whose "notCompleted" holds the whole text.
    std::string detail;
    bool again = false; // HostNotStarted: a host had ended and one could not be started again

    bool operator==(const CallCause &) const = default;
};

} // namespace k4
