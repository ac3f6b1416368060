// The trace's index of line offsets and the statistics that k4call and k4monitor share.
#include "CallStatistics.h"
#include "TraceIndex.h"
#include "TraceStatistics.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The newline is part of the line. The tests join these strings into whole files, and the index
// test cuts one short to imitate a writer in mid-line.
QByteArray CallLine(int seq)
{
    return QByteArray("{\"seq\":") + QByteArray::number(seq) +
           ",\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000001Z\",\"entry\":"
           "\"as_zustand_ex6\",\"inputs\":{\"state\":0}}\n";
}

// `state` goes into the JSON as it stands, so a text must bring its own quotes. The numbers are
// not checked either, which lets a test write a duration of -5.
QByteArray ResultLine(int seq, int code, int micros, const QByteArray &state = "0")
{
    return QByteArray("{\"seq\":") + QByteArray::number(seq) +
           ",\"event\":\"result\",\"entry\":\"as_zustand_ex6\",\"code\":" +
           QByteArray::number(code) + ",\"outputs\":{\"state\":" + state +
           "},\"durationMicros\":" + QByteArray::number(micros) + "}\n";
}

// Creates the file if need be. The QFile closes on return, so the bytes are in the file before a
// test opens or updates an index on it.
void Append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// Each test builds its own file, buffer or statistics, so none depends on another having run.
class TraceReadingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durationsByNearestRank();
    void theIndexHoldsWholeLinesAndFollowsTheFile();
    void aLineLongerThanAReadIsOneRow();
    void statisticsCountRunsBySequenceAndRunLines();
};

void TraceReadingTest::durationsByNearestRank()
{
    k4::CallStatistics statistics;
    // With no call added there is no smallest or largest value to give, so the result is empty,
    // not zeros.
    QVERIFY(!statistics.durations());
    // In an order that is not sorted, half of them before the first look.
    for (int micros = 100; micros > 50; --micros)
        statistics.addReturned(0, true, micros);
    // This look comes between the two halves, so values added later must still be ranked: the
    // minimum falls from 51 to 0 below.
    QCOMPARE(statistics.durations()->min, 51);
    for (int micros = 1; micros <= 50; ++micros)
        statistics.addReturned(micros == 7 ? 5 : 0, micros != 7, micros);
    statistics.addNotCompleted();
    // A missing entry point has no code but still counts as a call, a failure and a duration of 0.
    statistics.addReturned(std::nullopt, false, 0);
    statistics.addLate();
    const auto d = statistics.durations();
    QVERIFY(d);
    QCOMPARE(d->min, 0);
    // There are 101 durations, 0 to 100, so the value at rank n is n - 1. The median has rank 51
    // (50.5 rounded up), p95 rank 96 (95.95) and p99 rank 100 (99.99).
    QCOMPARE(d->median, 50);
    QCOMPARE(d->p95, 95);
    QCOMPARE(d->p99, 99);
    QCOMPARE(d->max, 100);
    // 100 calls with a duration of 1 or more, the missing entry point and the one not completed.
    // The late one adds no call, and the one not completed is no failure.
    QCOMPARE(statistics.calls(), 102);
    QCOMPARE(statistics.failures(), 2);
    QCOMPARE(statistics.text(true),
             QStringLiteral("102 calls, 2 failed (0x5 × 1, missing entry point × 1), 1 not "
                            "completed, 1 late; duration µs: min 0, median 50, p95 95, p99 99, "
                            "max 100"));
}

void TraceReadingTest::theIndexHoldsWholeLinesAndFollowsTheFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    Append(path, "{\"seq\":0,\"event\":\"run\",\"program\":\"k4call\"}\n" + CallLine(1) +
                     ResultLine(1, 0, 5) + CallLine(2));
    // Half a line, as a writer leaves it between two writes.
    const QByteArray next = ResultLine(2, 0, 6);
    Append(path, next.left(20));
    k4::TraceIndex index;
    QString error;
    QVERIFY(index.open(path, error));
    QCOMPARE(index.rowCount(), 2);
    QCOMPARE(index.lineNumber(0), 2);
    QVERIFY(index.hasResult(0));
    QVERIFY(!index.hasResult(1));
    QCOMPARE(index.result(0)->code, 0);
    QCOMPARE(index.call(1)->sequence, 2);

    Append(path, next.mid(20) + CallLine(3) + ResultLine(3, 28720, 7));
    // Only call 3 is a new row. Row 1 gains its result from the completed half line, which does
    // not add to the number returned.
    QCOMPARE(index.update(), 1);
    QVERIFY(index.hasResult(1));
    QCOMPARE(index.rowCount(), 3);
    QCOMPARE(index.result(2)->code, 28720);
    // The text comes back without its newline.
    QCOMPARE(index.resultText(2), ResultLine(3, 28720, 7).chopped(1));

    // A file written anew from its start is indexed anew (truncated: a file held open cannot
    // be removed on every platform).
    QFile anew(path);
    QVERIFY(anew.open(QIODevice::WriteOnly | QIODevice::Truncate));
    anew.write(CallLine(1));
    anew.close();
    bool restarted = false;
    QCOMPARE(index.update(&restarted), 1);
    QVERIFY(restarted);
    QCOMPARE(index.rowCount(), 1);

    k4::TraceIndex none;
    QVERIFY(!none.open(folder.filePath(QStringLiteral("none.jsonl")), error));
    QVERIFY(error.contains(QStringLiteral("none.jsonl")));
}

void TraceReadingTest::aLineLongerThanAReadIsOneRow()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    // 3 MiB of text between quotes, which makes it a valid JSON value for `state`.
    const QByteArray huge = '"' + QByteArray(3 << 20, 'a') + '"';
    Append(path, CallLine(1) + ResultLine(1, 0, 5, huge) + CallLine(2) + ResultLine(2, 0, 6));
    k4::TraceIndex index;
    QString error;
    QVERIFY(index.open(path, error));
    QCOMPARE(index.rowCount(), 2);
    QVERIFY(index.hasResult(0));
    QCOMPARE(index.resultText(0).size(), ResultLine(1, 0, 5, huge).size() - 1);
    // The call after the long line is still found, so the offsets beyond it hold.
    QCOMPARE(index.call(1)->sequence, 2);
    QCOMPARE(index.result(1)->code, 0);
}

void TraceReadingTest::statisticsCountRunsBySequenceAndRunLines()
{
    QByteArray trace = CallLine(1) + ResultLine(1, 0, 10) + CallLine(2) + ResultLine(2, 5, 20) +
                       // numbers that begin again: a second run
                       CallLine(1) + ResultLine(1, 0, 30) + CallLine(2) +
                       // a run line: a third run; the call before it never returned
                       k4::RunLine(k4::TraceRun{}) + CallLine(1) + ResultLine(1, 0, 40) +
                       k4::RestartLine(QStringLiteral("crashed")) +
                       "{\"seq\":2,\"event\":\"unknown\"}\n" + "not a trace line\n" + CallLine(2) +
                       // a result that holds no duration is no trace line: its call did not end
                       ResultLine(2, 0, -5);
    QBuffer in(&trace);
    QVERIFY(in.open(QIODevice::ReadOnly));
    k4::TraceStatistics statistics;
    int finished = 0;
    QVERIFY(k4::ReadTraceStatistics(in, statistics, false, {}, nullptr,
                                    [&](const k4::TraceStatistics::Finished &) { ++finished; }));
    // Must come before the counts are checked: the last call 2 is still open when the input ends.
    statistics.finish();
    QCOMPARE(finished, 4);
    const auto &runs = statistics.runs();
    QCOMPARE(runs.size(), std::size_t(3));
    QCOMPARE(runs[0].firstLine, 1);
    QCOMPARE(runs[0].all.calls(), 2);
    QCOMPARE(runs[0].all.failuresByCode().at(5), 1);
    QCOMPARE(runs[1].firstLine, 5);
    QCOMPARE(runs[1].all.calls(), 2);
    QCOMPARE(runs[1].all.notCompleted(), 1);
    QCOMPARE(runs[2].number, 3);
    QCOMPARE(runs[2].firstLine, 8);
    QCOMPARE(runs[2].entries[std::size_t(k4::Entry::as_zustand_ex6)].notCompleted(), 1);
    QCOMPARE(statistics.skippedLines(), 2);
    QCOMPARE(statistics.firstSkippedLine(), 13);
}

QTEST_GUILESS_MAIN(TraceReadingTest)
#include "tst_trace_reading.moc"
