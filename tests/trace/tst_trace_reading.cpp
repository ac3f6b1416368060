// The trace's index of line offsets and the statistics that k4call and k4monitor share.
#include "CallStatistics.h"
#include "TraceIndex.h"
#include "TraceStatistics.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace {

// Builds small traces from lines with known numbers and checks what two readers make of them:
// TraceIndex, which works on a file and can follow it as it grows, and TraceStatistics, which
// ReadTraceStatistics fills from a device. The helpers make lines that end in a newline, and a
// result belongs to the call with the same sequence number, so the order in which they are joined
// decides which calls returned and where a run begins. For the index, a file is written first,
// then opened, then changed and brought up to date with update(). For the statistics, finish()
// comes after the reading and before the counts are looked at.
QByteArray CallLine(int seq)
{
    return QByteArray("{\"seq\":") + QByteArray::number(seq) +
           ",\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000001Z\",\"entry\":"
           "\"as_zustand_ex6\",\"inputs\":{\"state\":0}}\n";
}

// `state` goes into the line as raw JSON, so a caller who wants a text must bring the quotes.
// `micros` may be negative, which makes a line that the reader refuses.
QByteArray ResultLine(int seq, int code, int micros, const QByteArray &state = "0")
{
    return QByteArray("{\"seq\":") + QByteArray::number(seq) +
           ",\"event\":\"result\",\"entry\":\"as_zustand_ex6\",\"code\":" +
           QByteArray::number(code) + ",\"outputs\":{\"state\":" + state +
           "},\"durationMicros\":" + QByteArray::number(micros) + "}\n";
}

// The file is closed on return, so the bytes are there for an index that reads next. A failure
// ends the program, because QVERIFY in a helper would leave the helper alone and let the test go
// on.
void Append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A trace of four calls whose last line, the fourth call's result, was cut short when k4call was
// killed while it wrote it.
QByteArray TornTail()
{
    // K4_TRACE_FIXTURES must be a string literal set by the build, since it is joined to the file
    // name at compile time.
    QFile file(QStringLiteral(K4_TRACE_FIXTURES "/torn_tail.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no torn_tail.jsonl");
    return file.readAll();
}

} // namespace

class TraceReadingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durationsByNearestRank();
    void theIndexHoldsWholeLinesAndFollowsTheFile();
    void aLineLongerThanAReadIsOneRow();
    void statisticsCountRunsBySequenceAndRunLines();
    void aLastLineCutShortIsToldAndNotCounted_data();
    void aLastLineCutShortIsToldAndNotCounted();
    void theIndexRefusesWhatItCannotReadAgain_data();
    void theIndexRefusesWhatItCannotReadAgain();
};

// Adds the durations 1 to 100 and one of 0, which makes 101 values, sorted 0, 1, ... 100. By
// nearest rank the median is the 51st (0.5 × 101 = 50.5, rounded up), which is 50; p95 is the
// 96th, 95; p99 is the 100th, 99.
void TraceReadingTest::durationsByNearestRank()
{
    k4::CallStatistics statistics;
    QVERIFY(!statistics.durations());
    // In an order that is not sorted, half of them before the first look.
    for (int micros = 100; micros > 50; --micros)
        statistics.addReturned(0, true, micros);
    // Looks at the figures between the two halves on purpose: if a sorted state were kept and not
    // renewed, the smaller values added afterwards would be missed and the minimum would stay 51.
    QCOMPARE(statistics.durations()->min, 51);
    for (int micros = 1; micros <= 50; ++micros)
        statistics.addReturned(micros == 7 ? 5 : 0, micros != 7, micros);
    statistics.addNotCompleted();
    // A result without a code is a failure, told as a missing entry point, and its duration of 0
    // is the new minimum.
    statistics.addReturned(std::nullopt, false, 0);
    statistics.addLate();
    const auto d = statistics.durations();
    QVERIFY(d);
    QCOMPARE(d->min, 0);
    QCOMPARE(d->median, 50);
    QCOMPARE(d->p95, 95);
    QCOMPARE(d->p99, 99);
    QCOMPARE(d->max, 100);
    // 100 returned with a code, one without, and one did not complete. The late one is told apart
    // and does not add to the calls.
    QCOMPARE(statistics.calls(), 102);
    // The code 5 and the missing entry point; the call that did not complete is counted by itself.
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
    // The first 20 bytes of this call's result are in the file already, but without a line end
    // they are not yet taken.
    QVERIFY(!index.hasResult(1));
    QCOMPARE(index.result(0)->code, 0);
    QCOMPARE(index.call(1)->sequence, 2);

    Append(path, next.mid(20) + CallLine(3) + ResultLine(3, 28720, 7));
    // The count is of new rows, not of lines: the result of call 2 was completed and call 3
    // arrived with its result, yet only one call is new.
    QCOMPARE(index.update(), 1);
    QVERIFY(index.hasResult(1));
    QCOMPARE(index.rowCount(), 3);
    QCOMPARE(index.result(2)->code, 28720);
    QCOMPARE(index.resultText(2), ResultLine(3, 28720, 7).chopped(1));

    // A file written anew from its start is indexed anew (truncated: a file held open cannot
    // be removed on every platform).
    QFile anew(path);
    QVERIFY(anew.open(QIODevice::WriteOnly | QIODevice::Truncate));
    anew.write(CallLine(1));
    // Closing writes out what is buffered; before that the index might still find an empty file.
    anew.close();
    bool restarted = false;
    QCOMPARE(index.update(&restarted), 1);
    QVERIFY(restarted);
    QCOMPARE(index.rowCount(), 1);

    // A file that is not there is refused, and the message names it.
    k4::TraceIndex none;
    QVERIFY(!none.open(folder.filePath(QStringLiteral("none.jsonl")), error));
    QVERIFY(error.contains(QStringLiteral("none.jsonl")));
}

void TraceReadingTest::aLineLongerThanAReadIsOneRow()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    // 3 << 20 is 3 MiB, meant to exceed what is read at one time, so that the line must be put
    // together from several reads. The quotes make it a JSON text.
    const QByteArray huge = '"' + QByteArray(3 << 20, 'a') + '"';
    Append(path, CallLine(1) + ResultLine(1, 0, 5, huge) + CallLine(2) + ResultLine(2, 0, 6));
    k4::TraceIndex index;
    QString error;
    QVERIFY(index.open(path, error));
    QCOMPARE(index.rowCount(), 2);
    QVERIFY(index.hasResult(0));
    // The text of a row comes without its newline, hence one byte less.
    QCOMPARE(index.resultText(0).size(), ResultLine(1, 0, 5, huge).size() - 1);
    // The call after the long line is found in its place, so the offsets did not slip.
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

void TraceReadingTest::aLastLineCutShortIsToldAndNotCounted_data()
{
    QTest::addColumn<QByteArray>("trace");
    QTest::addColumn<qint64>("cutLine"); // for the statistics and the index; 0: none
    QTest::addColumn<qint64>("notCompleted");
    QTest::addColumn<qint64>("skipped");
    // The index tells a last line without its end by its end alone (it may be being written).
    QTest::addColumn<qint64>("indexCut");
    QTest::addColumn<qint64>("rows");
    const QByteArray torn = TornTail();
    // Eight whole lines and the cut ninth. The fourth call is whole but has no result, so it is
    // one of the four rows and did not complete.
    QTest::newRow("the last result cut short")
        << torn << qint64(9) << qint64(1) << qint64(0) << qint64(9) << qint64(4);
    // Its call lives on as one that did not return; the lines before it are whole.
    const qsizetype lastCall = torn.lastIndexOf(R"({"seq":4,"event":"call")");
    // Keeps 30 bytes of the fourth call's own line, the eighth. That call is then unknown, so
    // three rows remain and none of them is left open.
    QTest::newRow("the last call cut short") << torn.left(lastCall + 30) << qint64(8) << qint64(0)
                                             << qint64(0) << qint64(8) << qint64(3);
    // Another run appended after the cut: the line is no trace line, as before.
    QTest::newRow("a line cut short before more lines")
        << torn + k4::RunLine(k4::TraceRun{}) << qint64(0) << qint64(1) << qint64(1) << qint64(0)
        << qint64(4);
    // Whole but for its end: read as the line it is.
    const QByteArray whole = ResultLine(4, 0, 7);
    QTest::newRow("a last line without its end")
        << torn.left(torn.lastIndexOf('\n') + 1) + whole.chopped(1) << qint64(0) << qint64(0)
        << qint64(0) << qint64(9) << qint64(4);
}

// Gives the same bytes to both readers, from memory to the statistics and from a file to the
// index, because the two may judge the last line differently.
void TraceReadingTest::aLastLineCutShortIsToldAndNotCounted()
{
    QFETCH(QByteArray, trace);
    QFETCH(qint64, cutLine);
    QFETCH(qint64, notCompleted);
    QFETCH(qint64, skipped);
    QFETCH(qint64, indexCut);
    QFETCH(qint64, rows);
    QBuffer in(&trace);
    QVERIFY(in.open(QIODevice::ReadOnly));
    k4::TraceStatistics statistics;
    // The returned size covers the whole input, a cut last line included.
    QCOMPARE(k4::ReadTraceStatistics(in, statistics), trace.size());
    statistics.finish();
    QCOMPARE(statistics.cutLine(), cutLine);
    QCOMPARE(statistics.skippedLines(), skipped);
    QCOMPARE(statistics.runs().front().all.notCompleted(), notCompleted);
    const std::int64_t calls = statistics.runs().front().all.calls();
    const QString told = QStringLiteral("line %1 is cut short: the program that wrote it ended "
                                        "while writing; the %2 calls before it were counted\n")
                             .arg(cutLine)
                             .arg(calls);
    // Checks both ways: the sentence must end the text when a line was cut and must not when none
    // was.
    QCOMPARE(statistics.text().endsWith(told), cutLine > 0);
    // toInteger() gives 0 for a missing key, so a trace without a cut line passes whether the key
    // is absent or 0.
    QCOMPARE(statistics.json().back().value(u"cutShortLine").toInteger(), cutLine);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.jsonl"));
    Append(path, trace);
    k4::TraceIndex index;
    QString error;
    QVERIFY2(index.open(path, error), qPrintable(error));
    QCOMPARE(index.cutLine(), indexCut);
    QCOMPARE(index.rowCount(), rows);
}

void TraceReadingTest::theIndexRefusesWhatItCannotReadAgain_data()
{
    QTest::addColumn<QString>("path"); // @: the test's folder; |: a FIFO in it
    QTest::addColumn<QString>("reason");
    // The folder does not exist yet while the table is filled, so a sign stands for its path until
    // the test runs.
    QTest::newRow("a folder") << "@"
                              << "not a file (a folder, a pipe or a device)";
#if defined(Q_OS_UNIX)
    // Opening a FIFO to read normally waits for a writer, and none comes here, so it has to be
    // recognised before it is opened that way.
    QTest::newRow("a FIFO") << "|"
                            << "not a file (a folder, a pipe or a device)";
    // Reading /dev/zero never reaches an end, so an index of it could not be finished.
    QTest::newRow("a device") << "/dev/zero"
                              << "not a file (a folder, a pipe or a device)";
#endif
#if defined(Q_OS_LINUX)
    // Files under /proc have contents but report a size of 0, so the size cannot tell how far to
    // read.
    QTest::newRow("a file under /proc") << "/proc/self/status"
                                        << "a file whose size the system does not tell";
#endif
}

void TraceReadingTest::theIndexRefusesWhatItCannotReadAgain()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    if (path == QStringLiteral("@"))
        path = folder.path();
#if defined(Q_OS_UNIX)
    if (path == QStringLiteral("|")) {
        path = folder.filePath(QStringLiteral("fifo"));
        // encodeName turns the path into the bytes that the system call expects; 0600 lets the
        // owner alone read and write.
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
#endif
    k4::TraceIndex index;
    QString error;
    QVERIFY(!index.open(path, error));
    QVERIFY2(error.startsWith(path + QStringLiteral(": ") + reason), qPrintable(error));
    // A refused file must not leave the index half open.
    QVERIFY(!index.isOpen());
}

QTEST_GUILESS_MAIN(TraceReadingTest)
#include "tst_trace_reading.moc"
