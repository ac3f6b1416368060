#pragma once

// The lines of a call trace (JSON Lines), made and read in one place: the trace of k4test, the
// command line's --json output and its replay all speak this format.
//
//   {"seq":1,"event":"call","time":"2026-12-22T10:00:00.123456Z","entry":"...","inputs":{...}}
//   {"seq":1,"event":"result","entry":"...","code":0,"outputs":{...},"durationMicros":42}
//
// Inputs: every scalar by its parameter's name (the value passed, or the value behind the
// pointer before the call), a text as {"hex":"...","text":"..."} (its bytes up to the zero
// byte, and those decoded as the library's code page), the bytes offered to be read as a hex
// string. Outputs: every scalar behind a pointer after the call, and the bytes offered to be
// filled as the library left them, as a hex string. A call the library lacks has
// "missing":true in place of the code and outputs; a call that did not complete (the library's
// process ended, or it wrote beyond what it was offered) has "notCompleted" with the reason.

#include "CommunicationLibrary.h"
#include "EntryPoints.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace k4 {

// The outputs of a call as a result line holds them.
QJsonObject CallOutputs(const EntryInfo &entry, Arguments arguments, const OfferedSizes &offered);

// One line each, ended by a new line: the call line before the call, with the current time (UTC,
// microseconds), the result line after it.
QByteArray CallLine(std::int64_t sequence, const EntryInfo &entry, Arguments arguments,
                    const OfferedSizes &offered);
QByteArray ResultLine(std::int64_t sequence, const EntryInfo &entry, const CallResult &result,
                      Arguments arguments, const OfferedSizes &offered,
                      std::int64_t durationMicros);

// The bytes as lower-case hexadecimal digits, two per byte.
QString HexText(std::span<const std::uint8_t> bytes);
// The bytes of an even number of hexadecimal digits (either case), nothing for any other text.
std::optional<QByteArray> BytesFromHex(QStringView text);

// One line of a trace, read back.
struct TraceLine {
    enum class Event { Call, Result };
    Event event = Event::Call;
    std::int64_t sequence = 0;
    const EntryInfo *entry = nullptr;
    QJsonObject values;               // the inputs of a call, the outputs of a result
    std::optional<std::int32_t> code; // a result's code; none when the entry was missing
    QString notCompleted;             // a result that did not complete: why
};

// The line read, or nothing with `error` saying what is wrong with it.
std::optional<TraceLine> ReadTraceLine(QByteArrayView line, QString &error);

} // namespace k4
