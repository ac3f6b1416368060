/*
 * Writes a call frame as a trace line, reads that line into a new frame and writes it again,
 * aborting through FUZZ_REQUIRE if the two lines differ in more than their time.
 */
#include "TraceRoundTrip.h"

#include "CallWords.h"
#include "FuzzRequire.h"

QByteArray WrittenCall(std::int64_t sequence, const CallFrame &frame)
{
    QByteArray line = k4::CallLine(sequence, frame.entry(), frame.arguments(), frame.offered());
    // One whole line.
    FUZZ_REQUIRE(line.endsWith('\n') && line.count('\n') == 1);
    line.chop(1);
    return line;
}

QByteArray WithoutTime(QByteArray line)
{
    const QByteArray key = QByteArrayLiteral("\"time\":\"");
    const qsizetype start = line.indexOf(key);
    FUZZ_REQUIRE(start > 0);
    const qsizetype end = line.indexOf('"', start + key.size());
    FUZZ_REQUIRE(end > start);
    // Key, value and closing quote go: {"a":1,"time":"12"} becomes {"a":1,}, which is no longer
    // JSON but is fit to compare.
    return line.remove(start, end + 1 - start);
}

void RequireFixedPoint(const QByteArray &written, std::int64_t sequence, const k4::EntryInfo &entry)
{
    QString error;
    const auto again = k4::ReadTraceLine(written, 1, error);
    FUZZ_REQUIRE(again);
    FUZZ_REQUIRE(again->event == k4::TraceLine::Event::Call);
    FUZZ_REQUIRE(again->sequence == sequence);
    // Compares addresses: the line must lead back to the very same entry object, not to an equal
    // one.
    FUZZ_REQUIRE(again->entry == &entry);
    CallFrame frame(entry);
    ApplyInputs(frame, *again);
    FUZZ_REQUIRE(frame.prepare(error));
    FUZZ_REQUIRE(WithoutTime(WrittenCall(sequence, frame)) == WithoutTime(written));
}
