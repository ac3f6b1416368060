// Lines fed as a trace, as k4call --replay reads them: a trace refused names its file and a line
// that it has, with a reason; a trace accepted hands its calls in order, each result with its
// call, every call a fixed point of the writer (TraceRoundTrip.h), and replays into the simulated
// controller with a report whose every line names a line of the trace and whose last counts the
// calls; --stats and the monitor's index read the same bytes within their lines.
#include "FuzzRequire.h"
#include "LinkedLibrary.h"
#include "NumberText.h"
#include "Replay.h"
#include "TraceIndex.h"
#include "TraceRoundTrip.h"
#include "TraceStatistics.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The lines as the trace's reader counts them: a last line without its end counts too.
qsizetype LineCount(QByteArrayView bytes)
{
    return bytes.count('\n') + (bytes.isEmpty() || bytes.endsWith('\n') ? 0 : 1);
}

void CheckRefusal(const QString &error, const QString &name, qsizetype lines)
{
    static const QRegularExpression shape(QStringLiteral("^(.*), line (\\d+): (.+)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = shape.match(error);
    FUZZ_REQUIRE(match.hasMatch());
    FUZZ_REQUIRE(match.captured(1) == name);
    const qsizetype line = match.captured(2).toLongLong();
    FUZZ_REQUIRE(line >= 1 && line <= lines);
    FUZZ_REQUIRE(!match.captured(3).trimmed().isEmpty());
}

// Replays into the simulated controller: each difference names a line of the trace, the last
// line counts the calls.
void CheckReplay(const QString &path, std::int64_t calls, qsizetype lines, bool json)
{
    QList<QByteArray> report;
    QString error;
    const ReplayOutcome outcome = Replay(
        path, [] { return std::make_unique<k4::LinkedLibrary>(); }, {}, json,
        [&report](const QByteArray &line) { report.append(line); }, error);
    if (calls == 0) {
        FUZZ_REQUIRE(outcome == ReplayOutcome::Refused && !error.isEmpty() && report.isEmpty());
        return;
    }
    FUZZ_REQUIRE(outcome != ReplayOutcome::Refused && !report.isEmpty());
    for (const QByteArray &line : report)
        FUZZ_REQUIRE(line.endsWith('\n') && line.count('\n') == 1);
    static const QRegularExpression difference(
        QStringLiteral("^seq \\d+ \\S+ \\(line (\\d+)\\): .+\n$"),
        QRegularExpression::DotMatchesEverythingOption);
    for (const QByteArray &line : report.first(report.size() - 1)) {
        qint64 number = 0;
        if (json) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            number = object.value(u"line").toInteger();
        } else {
            const QRegularExpressionMatch match = difference.match(QString::fromUtf8(line));
            FUZZ_REQUIRE(match.hasMatch());
            number = match.captured(1).toLongLong();
        }
        FUZZ_REQUIRE(number >= 1 && number <= lines);
    }
    const QByteArray &summary = report.last();
    if (json) {
        const QJsonObject counts = QJsonDocument::fromJson(summary).object();
        FUZZ_REQUIRE(counts.value(u"replayed").toInteger() == calls);
        FUZZ_REQUIRE((counts.value(u"differing").toInteger() == 0) ==
                     (outcome == ReplayOutcome::Agrees));
    } else {
        FUZZ_REQUIRE(
            summary.startsWith(k4::CountText(calls, u"call", u"calls").toUtf8() + " replayed: "));
        const QByteArray agree = calls == 1 ? ": it agrees\n" : ": all agree\n";
        FUZZ_REQUIRE(summary.endsWith(agree) == (outcome == ReplayOutcome::Agrees));
    }
}

// What --stats and the monitor read of the same bytes, whether replay takes them or not: the
// statistics count every line and skip no more than there are; the index finds call lines of
// the trace in order, each read back without a fault.
void CheckStatisticsAndIndex(const QByteArray &bytes, const QString &path, qsizetype lines)
{
    QBuffer in;
    in.setData(bytes);
    FUZZ_REQUIRE(in.open(QIODevice::ReadOnly));
    k4::TraceStatistics statistics;
    const auto read = k4::ReadTraceStatistics(in, statistics);
    FUZZ_REQUIRE(read && *read == bytes.size());
    statistics.finish();
    FUZZ_REQUIRE(statistics.lines() == lines);
    FUZZ_REQUIRE(statistics.skippedLines() >= 0 && statistics.skippedLines() <= lines);
    if (statistics.skippedLines() > 0)
        FUZZ_REQUIRE(statistics.firstSkippedLine() >= 1 && statistics.firstSkippedLine() <= lines);
    // Only the last line can be cut short, and only when it has no end.
    if (statistics.cutLine() > 0)
        FUZZ_REQUIRE(statistics.cutLine() == lines && !bytes.endsWith('\n'));
    (void)statistics.text();
    // A line per run, one for the lines skipped and one for a line cut short.
    FUZZ_REQUIRE(statistics.json().size() ==
                 statistics.runs().size() + (statistics.skippedLines() > 0 ? 1 : 0) +
                     (statistics.cutLine() > 0 ? 1 : 0) + (statistics.stoppedLine() > 0 ? 1 : 0));

    k4::TraceIndex index;
    QString error;
    FUZZ_REQUIRE(index.open(path, error));
    FUZZ_REQUIRE(index.indexedBytes() <= bytes.size() && index.rowCount() <= lines);
    FUZZ_REQUIRE(index.cutLine() == (bytes.isEmpty() || bytes.endsWith('\n') ? 0 : lines));
    std::int64_t previous = 0;
    for (std::int64_t row = 0; row < index.rowCount(); ++row) {
        FUZZ_REQUIRE(index.lineNumber(row) > previous && index.lineNumber(row) <= lines);
        previous = index.lineNumber(row);
        // Read back (or refused) without a fault; the index tells a call by the start that the
        // writer gives its line, so a line that repeats "event" later is not checked for its kind.
        (void)index.call(row);
        if (index.result(row))
            FUZZ_REQUIRE(index.hasResult(row));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lines = LineCount(bytes);
    QBuffer in;
    in.setData(bytes);
    FUZZ_REQUIRE(in.open(QIODevice::ReadOnly));
    std::int64_t calls = 0, previous = 0;
    TraceVisitor visit;
    visit.call = [&](TraceCall &call) {
        ++calls;
        FUZZ_REQUIRE(call.call.event == k4::TraceLine::Event::Call);
        FUZZ_REQUIRE(call.call.lineNumber > previous && call.lineNumber() <= lines);
        previous = call.lineNumber();
        if (call.result) {
            FUZZ_REQUIRE(call.result->lineNumber > call.call.lineNumber);
            FUZZ_REQUIRE(call.result->sequence == call.call.sequence);
            FUZZ_REQUIRE(call.result->entry == call.call.entry);
        }
        RequireFixedPoint(WrittenCall(call.call.sequence, *call.frame), call.call.sequence,
                          *call.call.entry);
    };
    visit.fresh = [&](const k4::TraceLine &line) {
        FUZZ_REQUIRE(line.event == k4::TraceLine::Event::Run ||
                     line.event == k4::TraceLine::Event::Restart);
        FUZZ_REQUIRE(line.lineNumber > previous && line.lineNumber <= lines);
        previous = line.lineNumber;
    };
    const QString name = QStringLiteral("trace.jsonl");
    // Replay and the index read a file of their own.
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QFile file(path);
    FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_REQUIRE(file.write(bytes) == bytes.size());
    file.close();
    CheckStatisticsAndIndex(bytes, path, lines);
    QString error;
    std::int64_t cutLine = 0;
    if (!ReadTrace(in, name, -1, visit, error, &cutLine)) {
        CheckRefusal(error, name, lines);
        return 0;
    }
    // A line cut short is the last, and no call or line after which the library starts afresh
    // comes of it.
    if (cutLine > 0)
        FUZZ_REQUIRE(cutLine == lines && previous < cutLine && !bytes.endsWith('\n'));
    CheckReplay(path, calls, lines, size % 2 == 0);
    return 0;
}
