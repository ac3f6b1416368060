// One line of a trace, as k4call's replay and statistics read it: a line refused says why; a
// line accepted holds every input (or output) of its entry and nothing else, so that a replay
// can make its call; a call line makes a frame whose call line, written by the trace's writer,
// holds the same values and is a fixed point of reading and writing (TraceRoundTrip.h); a
// result, run or restart line writes back to the same fields (but its time).
#include "CallWords.h"
#include "FuzzRequire.h"
#include "NameText.h"
#include "TraceRoundTrip.h"

#include <QJsonDocument>

namespace {

// The hex digits of a text up to its zero byte, in lower case.
QString TextHex(const QString &hex)
{
    QString lower = hex.toLower();
    for (qsizetype at = 0; at + 1 < lower.size(); at += 2) {
        if (lower[at] == u'0' && lower[at + 1] == u'0')
            return lower.left(at);
    }
    return lower;
}

// Every input (output) of the entry, given or named as lacking, and nothing else.
void RequireEntrysValues(const k4::TraceLine &read)
{
    const bool call = read.event == k4::TraceLine::Event::Call;
    qsizetype expected = 0;
    for (const k4::ParamInfo &param : read.entry->params) {
        if (!(call ? param.isInput() : param.isOutput()))
            continue;
        ++expected;
        const QString name = k4::NameText(param.name);
        FUZZ_REQUIRE(read.values.contains(name) != read.lacking.contains(name));
    }
    FUZZ_REQUIRE(read.values.size() + read.lacking.size() == expected);
}

// The values written are the values read, as the writer normalises them.
void RequireSameInputs(const CallFrame &frame, const QJsonObject &read, const QJsonObject &written)
{
    const k4::EntryInfo &entry = frame.entry();
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (!param.isInput())
            continue;
        const QString name = k4::NameText(param.name);
        // One that the line lacks is written at its default.
        if (!read.contains(name)) {
            FUZZ_REQUIRE(written.contains(name));
            continue;
        }
        const QJsonValue before = read.value(name), after = written.value(name);
        if (param.isScalar()) {
            FUZZ_REQUIRE(after.isDouble() && before.toInteger() == after.toInteger());
        } else if (param.kind == k4::ParamKind::Text) {
            FUZZ_REQUIRE(TextHex(before.toObject().value(u"hex").toString()) ==
                         after.toObject().value(u"hex").toString());
        } else {
            // As many bytes as offered: those read, cut or filled with zeros.
            const auto digits = qsizetype(frame.offered()[i] * 2);
            FUZZ_REQUIRE(before.toString().toLower().left(digits).leftJustified(digits, u'0') ==
                         after.toString());
        }
    }
}

void CheckCall(const k4::TraceLine &read)
{
    RequireEntrysValues(read);
    CallFrame frame(*read.entry);
    ApplyInputs(frame, read);
    QString error;
    if (!frame.prepare(error)) {
        FUZZ_REQUIRE(!error.isEmpty());
        return;
    }
    const QByteArray written = WrittenCall(read.sequence, frame);
    RequireFixedPoint(written, read.sequence, *read.entry);
    RequireSameInputs(frame, read.values,
                      QJsonDocument::fromJson(written).object().value(u"inputs").toObject());
}

// The line read back from what the writer made, which must be one whole line.
k4::TraceLine Reread(QByteArray written, k4::TraceLine::Event event)
{
    FUZZ_REQUIRE(written.endsWith('\n') && written.count('\n') == 1);
    written.chop(1);
    QString error;
    auto again = k4::ReadTraceLine(written, 1, error);
    FUZZ_REQUIRE(again);
    FUZZ_REQUIRE(again->event == event);
    return *std::move(again);
}

void CheckResult(const k4::TraceLine &read, const QJsonObject &line)
{
    // A code is read as it stands, or the line is refused.
    if (read.code) {
        FUZZ_REQUIRE(line.value(u"code").toInteger(-1LL << 40) == *read.code);
        RequireEntrysValues(read);
    }
    CallFrame frame(*read.entry);
    QString error;
    FUZZ_REQUIRE(frame.prepare(error));
    // Not completed before missing, as a line that says both is read.
    const k4::CallResult result =
        !read.notCompleted.isEmpty()
            ? k4::CallResult::notCompleted(read.notCompleted.toStdString(), read.cause)
        : read.missing ? k4::CallResult::missing(read.entry->name.data())
                       : k4::CallResult(read.code.value_or(0));
    const k4::TraceLine again =
        Reread(k4::ResultLine(read.sequence, *read.entry, result, frame.arguments(),
                              frame.offered(), read.durationMicros.value_or(0)),
               k4::TraceLine::Event::Result);
    FUZZ_REQUIRE(again.sequence == read.sequence && again.entry == read.entry);
    FUZZ_REQUIRE(again.notCompleted == read.notCompleted);
    FUZZ_REQUIRE(again.cause == read.cause);
    // A call that did not complete has no code, whether the entry was missing or not.
    FUZZ_REQUIRE(again.missing == (read.missing && read.notCompleted.isEmpty()));
    FUZZ_REQUIRE(again.code == (read.notCompleted.isEmpty() ? read.code : std::nullopt));
    FUZZ_REQUIRE(again.durationMicros == read.durationMicros.value_or(0));
}

void CheckRun(const k4::TraceLine &read)
{
    const k4::TraceLine again = Reread(k4::RunLine(read.run), k4::TraceLine::Event::Run);
    FUZZ_REQUIRE(again.run.tool == read.run.tool && again.run.version == read.run.version);
    FUZZ_REQUIRE(again.run.library == read.run.library);
    FUZZ_REQUIRE(again.run.inProcess == read.run.inProcess);
    FUZZ_REQUIRE(again.run.processId == read.run.processId);
    FUZZ_REQUIRE(again.run.exportNames == read.run.exportNames);
}

void CheckRestart(const k4::TraceLine &read)
{
    const k4::TraceLine again = Reread(k4::RestartLine(read.reason), k4::TraceLine::Event::Restart);
    FUZZ_REQUIRE(again.reason == read.reason);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView line(data, qsizetype(size));
    QString error;
    const auto read = k4::ReadTraceLine(line, 1, error);
    if (!read) {
        FUZZ_REQUIRE(!error.isEmpty());
        return 0;
    }
    switch (read->event) {
    case k4::TraceLine::Event::Call:
        CheckCall(*read);
        break;
    case k4::TraceLine::Event::Result:
        CheckResult(*read, QJsonDocument::fromJson(line.toByteArray()).object());
        break;
    case k4::TraceLine::Event::Run:
        CheckRun(*read);
        break;
    case k4::TraceLine::Event::Restart:
        CheckRestart(*read);
        break;
    }
    return 0;
}
