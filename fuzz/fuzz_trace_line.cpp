// One line of a trace, as k4call's replay and statistics read it: a line refused says why; a
// call line accepted makes a frame whose call line, written by the trace's writer, holds the
// same values and is a fixed point of reading and writing (TraceRoundTrip.h); a result line
// accepted writes back to the same sequence, entry, code and reason.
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

// The values written are the values read, as the writer normalises them.
void RequireSameInputs(const CallFrame &frame, const QJsonObject &read, const QJsonObject &written)
{
    const k4::EntryInfo &entry = frame.entry();
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (!param.isInput())
            continue;
        const QString name = NameText(param.name);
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
    CallFrame frame(*read.entry);
    QString error;
    if (!ApplyInputs(frame, read.values, error) || !frame.prepare(error)) {
        FUZZ_REQUIRE(!error.isEmpty());
        return;
    }
    const QByteArray written = WrittenCall(read.sequence, frame);
    RequireFixedPoint(written, read.sequence, *read.entry);
    RequireSameInputs(frame, read.values,
                      QJsonDocument::fromJson(written).object().value(u"inputs").toObject());
}

void CheckResult(const k4::TraceLine &read, const QJsonObject &line)
{
    // A code is read as it stands, or the line is refused.
    if (read.code)
        FUZZ_REQUIRE(line.value(u"code").toInteger(-1LL << 40) == *read.code);
    CallFrame frame(*read.entry);
    QString error;
    FUZZ_REQUIRE(frame.prepare(error));
    const bool missing = !read.code && read.notCompleted.isEmpty();
    CallResult result(read.code.value_or(0), missing ? read.entry->name.data() : nullptr);
    result.notCompleted = read.notCompleted.toStdString();
    QByteArray written =
        k4::ResultLine(read.sequence, *read.entry, result, frame.arguments(), frame.offered(), 0);
    FUZZ_REQUIRE(written.endsWith('\n') && written.count('\n') == 1);
    written.chop(1);
    const auto again = k4::ReadTraceLine(written, error);
    FUZZ_REQUIRE(again);
    FUZZ_REQUIRE(again->event == k4::TraceLine::Event::Result);
    FUZZ_REQUIRE(again->sequence == read.sequence && again->entry == read.entry);
    FUZZ_REQUIRE(again->code == read.code && again->notCompleted == read.notCompleted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView line(data, qsizetype(size));
    QString error;
    const auto read = k4::ReadTraceLine(line, error);
    if (!read) {
        FUZZ_REQUIRE(!error.isEmpty());
        return 0;
    }
    FUZZ_REQUIRE(read->entry);
    if (read->event == k4::TraceLine::Event::Call)
        CheckCall(*read);
    else
        CheckResult(*read, QJsonDocument::fromJson(line.toByteArray()).object());
    return 0;
}
