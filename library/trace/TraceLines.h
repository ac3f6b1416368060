#pragma once

// The lines of a call trace (JSON Lines), made and read in one place: the trace of k4test, the
// command line's --json output and its replay all speak this format.
//
//   {"event":"run","time":"...","tool":"k4call","version":"1.0.0","library":"...","place":"host","pid":4711,"exportNames":{...}}
//   {"seq":1,"event":"call","time":"2026-12-22T10:00:00.123456Z","entry":"...","inputs":{...}}
//   {"seq":1,"event":"result","entry":"...","code":0,"outputs":{...},"durationMicros":42}
//   {"seq":2,"event":"call","scriptLine":3,"time":"...","entry":"...","inputs":{...}}
//   {"event":"restart","time":"...","reason":"..."}
//
// A call made by a line of a script has that line's number in its call and result lines
// ("scriptLine"). A run line opens each run of a program that appends to the trace; sequence
// numbers count from 1 in each run. A restart line tells that the library host ended and a new one
// was started: the library's state (its connections) is gone. Inputs: every scalar by its
// parameter's name (the value passed, or the value behind the pointer before the call), a text as
// {"hex":"...","text":"..."} (its bytes up to the zero byte, and those decoded as the library's
// code page), the bytes offered to be read as a hex string. Outputs: every scalar behind a
// pointer after the call, and the bytes offered to be filled as the library left them, as a hex
// string. A call the library lacks has "missing":true in place of the code and outputs; a call
// that did not complete (the library's process ended, or it wrote beyond what it was offered)
// has "notCompleted" with the reason, and after it the cause as fields (none in older traces):
//   "cause":"crashed","signal":11 (on Windows "exception":3221225477), "cause":"exited","status":3,
//   "cause":"timedOut","limitMs":2000, "cause":"overran","parameter":"pBuffer","side":"beyond",
//   "bytes":4,"offered":100,"trapped":false, "cause":"wroteInput","parameter":"...",
//   "cause":"wroteAfterReturn","status":123,"call":"...", and without fields "pipeClosed",
//   "stopped", "protocolFault", "hostNotStarted", "otherBuild", "busy".

#include "CommunicationLibrary.h"
#include "EntryPoints.h"
#include "ExportNames.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

class QIODevice;

namespace k4 {

// The version of K4 Test's programs, as a run line gives it.
QString ProgramVersion();

// Who made the calls of a run, and with which library.
struct TraceRun {
    QString tool;    // the program: k4test, k4call, ...
    QString version; // its version
    QString library; // the library file loaded
    bool inProcess = false;
    std::int64_t processId = 0;
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now();
    // The name each entry point was found by (empty where the library lacks it); none when not
    // known, as in the run lines written before they were given.
    std::optional<FoundExports> exportNames = std::nullopt;
    // A k4call session's run: its name (empty: none), the session's process and the library
    // host's (0: none ran when the run began).
    QString session = QString();
    std::int64_t sessionProcessId = 0;
    std::int64_t hostProcessId = 0;
};

// The outputs of a call as a result line holds them.
QJsonObject CallOutputs(const EntryInfo &entry, Arguments arguments, const OfferedSizes &offered);

// One line each, ended by a new line: the call line before the call, with the current time (UTC,
// microseconds), the result line after it, both with the line of the script that made the call
// ("scriptLine", when `scriptLine` is above 0); the run line before a run's first call, the
// restart line when the library host was started again.
QByteArray CallLine(std::int64_t sequence, const EntryInfo &entry, Arguments arguments,
                    const OfferedSizes &offered, std::int64_t scriptLine = 0);
QByteArray ResultLine(std::int64_t sequence, const EntryInfo &entry, const CallResult &result,
                      Arguments arguments, const OfferedSizes &offered, std::int64_t durationMicros,
                      std::int64_t scriptLine = 0);
QByteArray RunLine(const TraceRun &run);
QByteArray
RestartLine(const QString &reason,
            std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

// The bytes as lower-case hexadecimal digits, two per byte.
QString HexText(std::span<const std::uint8_t> bytes);
// The bytes of an even number of hexadecimal digits (either case), nothing for any other text.
std::optional<QByteArray> BytesFromHex(QStringView text);

// "-32768 to 32767": the range of a scalar parameter's width and sign.
QString RangeText(const ParamInfo &param);
// A word of the input as a message quotes it: whole when it is short, else its beginning and
// its length, so that a message stays readable whatever the input holds.
QString QuotedWord(QStringView word);

// One line of a trace, read back and checked against the entry points' description.
struct TraceLine {
    enum class Event { Call, Result, Run, Restart };
    Event event = Event::Call;
    std::int64_t lineNumber = 0;      // as the reader counted it, from 1
    std::int64_t sequence = 0;        // a call's and a result's
    std::int64_t scriptLine = 0;      // a call's and a result's script line; 0 when none
    const EntryInfo *entry = nullptr; // a call's and a result's
    QString time;                     // a call's, a run's and a restart's, as written
    // The inputs of a call (every input of the entry, each of its kind and width), the outputs
    // of a result with a code (every output of the entry).
    QJsonObject values;
    // The inputs of a call (outputs of a result) that the line lacks, as lines written before
    // the parameter was added to its entry lack it; the caller takes each at its default.
    QStringList lacking;
    std::optional<std::int32_t> code; // a result's code; none when the entry was missing
    bool missing = false;             // a result: the library lacked the entry point
    QString notCompleted;             // a result that did not complete: why
    std::optional<CallCause> cause;   // and why as fields; none in traces written before them
    std::optional<std::int64_t> durationMicros; // a result's
    TraceRun run;                               // a run line's (its time is in `time`)
    QString reason;                             // a restart line's
};

// The line read (its end of line already taken off), or nothing with `error` saying what is
// wrong with it (without the line number, which the caller adds with the file's name): also a
// key given twice in one object, a text whose "text" is not what its "hex" says, and a number
// beyond 2^53 - 1, which JSON does not carry exactly; each would be read as one of two values.
std::optional<TraceLine> ReadTraceLine(QByteArrayView line, std::int64_t lineNumber,
                                       QString &error);

// The longest line read from a trace or a script: room for twice the hex digits of the most
// bytes k4call offers in one buffer, and their text. Memory follows this, never a file's size.
inline constexpr qsizetype kMostLineBytes = 16 << 20;

// Reads a device line by line, counting the lines from 1. A line longer than kMostLineBytes is
// not read whole; `end` (when not negative) stops the reading at that offset, so that a second
// pass reads what a first pass checked even when the file grew meanwhile (a trace replayed into
// itself).
class LineReader {
public:
    explicit LineReader(QIODevice &in, qint64 end = -1);

    // The next line without its end (\n, or \r\n); false at the end, or with error() saying
    // why (a line too long, a device that cannot be read), which ends the reading.
    bool next(QByteArray &line);
    const QString &error() const { return m_error; }
    // The number of the line read last.
    std::int64_t lineNumber() const { return m_lineNumber; }
    // The bytes read so far.
    qint64 offset() const { return m_offset; }
    // Whether the line read last had its end: only the last line of a device can lack it.
    bool lineEnded() const { return m_ended; }

private:
    QIODevice &m_in;
    qint64 m_end;
    qint64 m_offset = 0;
    std::int64_t m_lineNumber = 0;
    bool m_ended = true;
    QString m_error;
};

// Whether a last line without its end is one that its writer was ended in the middle of: every
// line is written whole with its end, so what is left of it is no JSON object (a writer's line
// closes its object at its last byte). Such a torn tail is read up to that line, with a word.
bool IsCutShort(QByteArrayView lastLine);

// "line 9 is cut short: the program that wrote it ended while writing; the 4 calls before it
// were replayed", with `done` the reader's word for what it did with them ("replayed").
QString CutShortText(std::int64_t lineNumber, std::int64_t callsBefore, const QString &done);

} // namespace k4
