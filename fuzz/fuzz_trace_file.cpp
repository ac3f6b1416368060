// Lines fed as a trace, as k4call --replay reads them: a trace refused names its file and a line
// that it has, with a reason; a trace accepted holds its calls in order, each result with its
// call, every call a fixed point of the writer (TraceRoundTrip.h), and replays into the simulated
// controller with a report whose every line names a line of the trace and whose last counts the
// calls.
#include "FuzzRequire.h"
#include "LinkedLibrary.h"
#include "Replay.h"
#include "TraceRoundTrip.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// The lines as ReadTrace counts them: a last line without its end counts too.
qsizetype LineCount(QByteArrayView bytes)
{
    return bytes.count('\n') + (bytes.isEmpty() || bytes.endsWith('\n') ? 0 : 1);
}

void CheckRefusal(const QString &error, const QString &path, qsizetype lines)
{
    static const QRegularExpression shape(QStringLiteral("^(.*), line (\\d+): (.+)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = shape.match(error);
    FUZZ_REQUIRE(match.hasMatch());
    FUZZ_REQUIRE(match.captured(1) == path);
    const qsizetype line = match.captured(2).toLongLong();
    FUZZ_REQUIRE(line >= 1 && line <= lines);
    FUZZ_REQUIRE(!match.captured(3).trimmed().isEmpty());
}

// Replays into the simulated controller: each difference names a line of the trace, the last
// line of the report counts the calls.
void CheckReplay(std::vector<RecordedCall> &calls, qsizetype traceLines, bool json)
{
    static LinkedLibrary simulator;
    char *report = nullptr;
    std::size_t length = 0;
    std::FILE *out = open_memstream(&report, &length);
    FUZZ_REQUIRE(out);
    const bool agree = Replay(simulator, calls, {}, json, out);
    std::fclose(out);
    const QList<QByteArray> lines = QByteArray(report, qsizetype(length)).split('\n');
    std::free(report);
    FUZZ_REQUIRE(lines.size() >= 2 && lines.last().isEmpty());
    const QByteArray &summary = lines[lines.size() - 2];
    const auto replayed = qsizetype(calls.size());
    // Each difference names a line of the trace.
    static const QRegularExpression difference(QStringLiteral("^seq -?\\d+ \\S+ \\(line (\\d+)\\): .+$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    for (const QByteArray &line : lines.first(lines.size() - 2)) {
        qint64 number = 0;
        if (json) {
            number = QJsonDocument::fromJson(line).object().value(u"line").toInteger();
        } else {
            const QRegularExpressionMatch match = difference.match(QString::fromUtf8(line));
            FUZZ_REQUIRE(match.hasMatch());
            number = match.captured(1).toLongLong();
        }
        FUZZ_REQUIRE(number >= 1 && number <= traceLines);
    }
    if (json) {
        const QJsonObject counts = QJsonDocument::fromJson(summary).object();
        FUZZ_REQUIRE(counts.value(u"replayed").toInteger() == replayed);
        FUZZ_REQUIRE((counts.value(u"differing").toInteger() == 0) == agree);
    } else {
        FUZZ_REQUIRE(summary.startsWith(QByteArray::number(replayed) + " calls replayed: "));
        FUZZ_REQUIRE(summary.endsWith(": all agree") == agree);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    const QByteArrayView bytes(data, qsizetype(size));
    {
        QFile file(path);
        FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_REQUIRE(file.write(bytes.data(), bytes.size()) == bytes.size());
    }
    QString error;
    auto calls = ReadTrace(path, error);
    if (!calls) {
        CheckRefusal(error, path, LineCount(bytes));
        return 0;
    }
    int previous = 0;
    for (const RecordedCall &call : *calls) {
        FUZZ_REQUIRE(call.lineNumber > previous && call.lineNumber <= LineCount(bytes));
        previous = call.lineNumber;
        FUZZ_REQUIRE(call.call.event == k4::TraceLine::Event::Call);
        if (call.result) {
            FUZZ_REQUIRE(call.result->sequence == call.call.sequence);
            FUZZ_REQUIRE(call.result->entry == call.call.entry);
        }
        RequireFixedPoint(WrittenCall(call.call.sequence, *call.frame), call.call.sequence,
                          *call.call.entry);
    }
    CheckReplay(*calls, LineCount(bytes), size % 2 == 0);
    return 0;
}
