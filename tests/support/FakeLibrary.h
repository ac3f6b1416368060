#pragma once

#include "CommunicationLibrary.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One call as the library saw it.
struct RecordedCall {
    std::string entryPoint;
    // The by-value arguments and the values behind the scalar pointers, in argument order.
    std::vector<std::int64_t> values;
    // The bytes of the buffer or record, as many as the caller offered, at the moment of the call.
    std::vector<std::uint8_t> bytes;
    // The text argument, up to its terminating zero.
    std::string text;
};

// What the fake does at one call.
struct ScriptedAnswer {
    ScriptedAnswer(std::int32_t result = 0, std::vector<std::uint8_t> bytes = {},
                   std::optional<std::int64_t> out = std::nullopt)
        : result(result)
        , bytes(std::move(bytes))
        , out(out)
    {
    }

    std::int32_t result = 0;
    // Written from byte 0 of the buffer or record; never more than the caller offered.
    std::vector<std::uint8_t> bytes;
    // Left behind the pointer that the caller reads back: the amount of db_read_ex6 and
    // db_write_ex6, the count of db_buch_ex6 and read_diag_buf_ex6, the state of
    // as_zustand_ex6, the bit value of mb_bittest_ex6.
    std::optional<std::int64_t> out;
};

// An error text as the library writes it: its 8-bit characters ended by a zero byte.
std::vector<std::uint8_t> LibraryText(const QByteArray &text);

// The scripted, recording fake of the library: each entry point answers from its own queue
// (result 0 and nothing written once the queue is empty) and every call is recorded.
class FakeLibrary final : public k4::CommunicationLibrary {
public:
    void script(const std::string &entryPoint, std::vector<ScriptedAnswer> answers);
    // The library lacks this entry point: calling it makes no call.
    void remove(const std::string &entryPoint);

    std::vector<RecordedCall> calls;
    std::vector<RecordedCall> callsOf(const std::string &entryPoint) const;

private:
    // Records the call, then answers it: writes the scripted bytes into the offered buffer or
    // record and leaves `out` behind the pointer that the caller reads back.
    k4::CallResult call(k4::Entry entry, k4::Arguments arguments) override;

    std::map<std::string, std::deque<ScriptedAnswer>> m_answers;
    std::set<std::string> m_missing;
    ScriptedAnswer m_current;
};
