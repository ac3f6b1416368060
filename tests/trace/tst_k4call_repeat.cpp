// k4call's repeated calls and --stats, run as a process against the simulated controller.
#include "K4CallRun.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#if !defined(Q_OS_WIN)
#include <csignal>
#include <sys/types.h>
#endif

namespace {

const QStringList kSimulator{QStringLiteral("--library"), QStringLiteral(K4_SIMULATOR_PATH)};

QJsonObject Object(const QString &line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

QStringList Lines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class K4CallRepeatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void repeatedCallsPrintTheirStatistics();
    void theIntervalRunsFromStartToStart();
    void aScriptLineBeginsWithItsRepetition();
    void badRepetitionsAreRefusedWithoutACall_data();
    void badRepetitionsAreRefusedWithoutACall();
    void ctrlCEndsTheRepetitionsWithTheirStatistics();
    void statsCountATracePerRunAndEntryPoint();
};

void K4CallRepeatTest::repeatedCallsPrintTheirStatistics()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    // Without a connection the bit test fails with the simulator's 0x7030, every time.
    const Run run =
        K4Call(kSimulator + QStringList{"--trace", trace, "--json", "--every", "1", "--count", "25",
                                        "mb_bittest_ex6", "mbn=1", "bn=1"});
    QCOMPARE(run.status, 1);
    // The calls' lines (after the run's), then the statistics.
    const QStringList lines = Lines(run.out);
    QCOMPARE(lines.size(), 1 + 50 + 1);
    const QJsonObject statistics = Object(lines.last());
    QCOMPARE(statistics.value("event").toString(), QStringLiteral("statistics"));
    QCOMPARE(statistics.value("entry").toString(), QStringLiteral("mb_bittest_ex6"));
    QCOMPARE(statistics.value("calls").toInt(), 25);
    QCOMPARE(statistics.value("failed").toInt(), 25);
    QCOMPARE(statistics.value("failures").toObject().value("28720").toInt(), 25);
    QCOMPARE(statistics.value("notCompleted").toInt(), 0);
    QVERIFY(statistics.contains("late"));
    const QJsonObject durations = statistics.value("durationMicros").toObject();
    for (const char *figure : {"min", "median", "p95", "p99", "max"})
        QVERIFY2(durations.contains(figure), figure);
    QVERIFY(durations.value("min").toInt() <= durations.value("median").toInt());
    QVERIFY(durations.value("p99").toInt() <= durations.value("max").toInt());
    // Every call is in the trace as usual.
    QFile file(trace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(Lines(QString::fromUtf8(file.readAll())).size(), 1 + 50);

    const Run text = K4Call(kSimulator + QStringList{"--count", "3", "as_zustand_ex6"});
    QCOMPARE(text.status, 1);
    QVERIFY2(text.out.startsWith("as_zustand_ex6 every 0 ms: 3 calls, 3 failed (0x7030 × 3), 0 "
                                 "not completed, 0 late; duration µs: min "),
             text.out.toUtf8().constData());
}

void K4CallRepeatTest::theIntervalRunsFromStartToStart()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    QElapsedTimer took;
    took.start();
    const Run run = K4Call(kSimulator + QStringList{"--trace", trace, "--json", "--every", "40",
                                                    "--count", "10", "as_zustand_ex6"});
    const qint64 elapsed = took.elapsed();
    QCOMPARE(Object(Lines(run.out).last()).value("calls").toInt(), 10);
    // Nine intervals between ten starts, plus the process's own start and end.
    QVERIFY2(elapsed >= 360, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < 360 + 2000, qPrintable(QString::number(elapsed)));
    QFile file(trace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QDateTime> starts;
    for (const QString &line : Lines(QString::fromUtf8(file.readAll()))) {
        const QJsonObject object = Object(line);
        if (object.value("event").toString() == QStringLiteral("call"))
            starts.append(
                QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs));
    }
    QCOMPARE(starts.size(), 10);
    // On the grid: the last start lies nine intervals after the first, not nine intervals and
    // the calls' durations.
    const qint64 span = starts.first().msecsTo(starts.last());
    QVERIFY2(span >= 355 && span <= 600, qPrintable(QString::number(span)));
}

void K4CallRepeatTest::aScriptLineBeginsWithItsRepetition()
{
    const Run run = K4Call(kSimulator + QStringList{"--script", "-"},
                           "LoadConnection_ex6 connectionNumber=1\n"
                           "--every 2 --count 5 mb_bittest_ex6 mbn=3 bn=2   # repeated\n"
                           "--count 2 db_read_ex6 blockNumber=999\n"
                           "as_zustand_ex6\n");
    QCOMPARE(run.status, 1);
    const QStringList lines = Lines(run.out);
    // Each result, the statistics of a repeated line too, begins with its line in the script.
    QCOMPARE(lines[0], QStringLiteral("1: LoadConnection_ex6: OK"));
    QVERIFY2(
        lines[1].startsWith("2: mb_bittest_ex6 every 2 ms: 5 calls, 0 failed, 0 not completed, "),
        lines[1].toUtf8().constData());
    QVERIFY2(lines[2].startsWith("3: db_read_ex6 every 0 ms: 2 calls, 2 failed (0x7054 × 2)"),
             lines[2].toUtf8().constData());
    QCOMPARE(lines[3], QStringLiteral("4: as_zustand_ex6: OK"));
}

void K4CallRepeatTest::badRepetitionsAreRefusedWithoutACall_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("error");
    QTest::newRow("no number") << QStringList{"--every", "ten", "as_zustand_ex6"} << QByteArray()
                               << "--every: \"ten\" is no whole number from 0 to 2147483647";
    QTest::newRow("count 0") << QStringList{"--count", "0", "as_zustand_ex6"} << QByteArray()
                             << "--count: \"0\" is no whole number from 1 to 2147483647";
    QTest::newRow("negative") << QStringList{"--every", "-5", "as_zustand_ex6"} << QByteArray()
                              << "--every: \"-5\" is no whole number from 0 to 2147483647";
    QTest::newRow("with a script")
        << QStringList{"--every", "5", "--script", "-"} << QByteArray("as_zustand_ex6\n")
        << "--every and --count belong to one call";
    QTest::newRow("with --stats") << QStringList{"--count", "2", "--stats", "-"} << QByteArray()
                                  << "--every and --count belong to one call";
    QTest::newRow("script line without a call")
        << QStringList{"--script", "-"} << QByteArray("--count 3\nLoadConnection_ex6\n")
        << "-, line 1: no call after --every or --count";
    QTest::newRow("script line, other option")
        << QStringList{"--script", "-"} << QByteArray("--json as_zustand_ex6\nLoadConnection_ex6\n")
        << "-, line 1: --json: a line may begin with --every MS, --count N and --show "
           "values|changes only";
}

void K4CallRepeatTest::badRepetitionsAreRefusedWithoutACall()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, script);
    QFETCH(QString, error);
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    const Run run = K4Call(kSimulator + QStringList{"--trace", trace} + arguments, script);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.startsWith(QStringLiteral("k4call: ") + error), run.err.toUtf8().constData());
    QVERIFY(run.out.isEmpty());
    // Nothing was called: the trace stays empty.
    QCOMPARE(QFile(trace).size(), 0);
}

void K4CallRepeatTest::ctrlCEndsTheRepetitionsWithTheirStatistics()
{
#if defined(Q_OS_WIN)
    QSKIP("Ctrl+C reaches a console process only from its console");
#else
    QProcess process;
    process.start(QStringLiteral(K4CALL_PATH),
                  kSimulator + QStringList{"--every", "20", "--json", "as_zustand_ex6"});
    QVERIFY(process.waitForStarted());
    QTest::qWait(300);
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QJsonObject statistics =
        Object(Lines(QString::fromUtf8(process.readAllStandardOutput())).last());
    QCOMPARE(statistics.value("interrupted").toBool(), true);
    QVERIFY(statistics.value("calls").toInt() >= 5);
    QCOMPARE(statistics.value("failed").toInt(), statistics.value("calls").toInt());
    QCOMPARE(process.exitCode(), 1);
#endif
}

void K4CallRepeatTest::statsCountATracePerRunAndEntryPoint()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    // Two runs append to one trace; the second holds a call that did not return.
    K4Call(kSimulator + QStringList{"--trace", trace, "--script", "-"},
           "LoadConnection_ex6 connectionNumber=1\n--count 4 db_read_ex6 blockNumber=1\n"
           "db_read_ex6 blockNumber=999\n");
    K4Call(kSimulator + QStringList{"--trace", trace, "--count", "2", "as_zustand_ex6"});
    QFile file(trace);
    QVERIFY(file.open(QIODevice::Append));
    file.write("{\"seq\":3,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000001Z\",\"entry\":"
               "\"as_zustand_ex6\",\"inputs\":{\"state\":0}}\n");
    file.close();

    const Run run = K4Call({"--stats", trace, "--json"});
    QCOMPARE(run.status, 0);
    const QStringList lines = Lines(run.out);
    QCOMPARE(lines.size(), 2);
    const QJsonObject first = Object(lines[0]);
    QCOMPARE(first.value("run").toInt(), 1);
    QCOMPARE(first.value("line").toInt(), 1); // its run line
    const QJsonObject reads = first.value("entries").toObject().value("db_read_ex6").toObject();
    QCOMPARE(reads.value("calls").toInt(), 5);
    QCOMPARE(reads.value("failures").toObject().value("28756").toInt(), 1);
    // The failure's text lookup is a call too.
    QCOMPARE(first.value("all").toObject().value("calls").toInt(), 7);
    const QJsonObject second = Object(lines[1]);
    QCOMPARE(second.value("run").toInt(), 2);
    QCOMPARE(second.value("line").toInt(), 16);
    const QJsonObject states =
        second.value("entries").toObject().value("as_zustand_ex6").toObject();
    QCOMPARE(states.value("calls").toInt(), 3);
    QCOMPARE(states.value("notCompleted").toInt(), 1);

    const Run text = K4Call({"--stats", trace});
    QVERIFY2(text.out.startsWith("run 1 (from line 1): 7 calls, 1 failed (0x7054 × 1), 0 not "
                                 "completed; duration µs: min "),
             text.out.toUtf8().constData());
    QVERIFY(text.out.contains(
        "\nrun 2 (from line 16): 3 calls, 2 failed (0x7030 × 2), 1 not completed"));
    QVERIFY(text.out.contains("\n  db_read_ex6: 5 calls, 1 failed (0x7054 × 1)"));

    const Run missing = K4Call({"--stats", folder.filePath(QStringLiteral("none.jsonl"))});
    QCOMPARE(missing.status, 2);
    QVERIFY(missing.err.startsWith("k4call: "));
}

QTEST_GUILESS_MAIN(K4CallRepeatTest)
#include "tst_k4call_repeat.moc"
