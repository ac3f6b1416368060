// k4call's repeated calls and --stats, run as a process against the simulated controller.
#include "K4CallRun.h"
#include "LibraryProcesses.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#if !defined(Q_OS_WIN)
#include <csignal>
#include <sys/types.h>
#endif

namespace {

// Goes in front of a test's own arguments, so that k4call loads the library at K4_SIMULATOR_PATH
// instead of searching for one.
const QStringList kSimulator{QStringLiteral("--library"), QStringLiteral(K4_SIMULATOR_PATH)};
// The same for the library that breaks down on request. It takes its faults from the environment,
// so PlanFaults has to run before k4call is started with these arguments.
const QStringList kMisbehaving{QStringLiteral("--library"), QStringLiteral(K4_MISBEHAVING_PATH)};

// Text that is no JSON object gives an empty object, and a missing member reads as 0, false or an
// empty string. A check for a non-zero number or a text therefore also proves that the line was
// parsed.
QJsonObject Object(const QString &line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

QStringList Lines(const QString &text)
{
    // "a\nb\n" splits into "a", "b" and an empty piece after the last line break. Only that last
    // piece is dropped, so an empty line within the output still counts in the tests' line totals.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The misbehaving library's faults for the k4call processes started after it, in `folder`.
void PlanFaults(const QTemporaryDir &folder, const QByteArray &faults)
{
    // The plan lies in the caller's temporary folder, so that folder must live until the last
    // process that reads the plan has ended.
    const QString plan = folder.filePath(QStringLiteral("plan"));
    QFile file(plan);
    // A QVERIFY in here would leave only this helper and let the test go on without its faults;
    // qFatal ends the whole run instead.
    if (!file.open(QIODevice::WriteOnly) || file.write(faults) != faults.size())
        qFatal("cannot write the fault plan");
    // Child processes inherit this process's environment, so the plan holds for later tests too
    // until K4_FAULT_PLAN is unset. The caller does that once its last k4call has run.
    qputenv("K4_FAULT_PLAN", QFile::encodeName(plan));
    qputenv("K4_FAULT_FORWARD", K4_SIMULATOR_PATH);
}

#if !defined(Q_OS_WIN)
// Reads the process's standard error until it holds `text`; what it read so far.
QString ErrorUntil(QProcess &process, QString &err, const QString &text)
{
    // The text is looked for before waiting, so what an earlier call already read into `err`
    // counts. The 30 s limit each single wait, not the whole loop. waitForReadyRead watches the
    // current read channel only, so the caller must have set that to standard error.
    while (!err.contains(text) && process.state() == QProcess::Running &&
           process.waitForReadyRead(30000))
        err += QString::fromUtf8(process.readAllStandardError());
    // Also reached when the process ended or a wait timed out, so the caller has to check the text
    // itself.
    return err;
}
#endif

} // namespace

// Each slot starts k4call as a process of its own and judges it by exit status, output and trace;
// a slot ending in _data supplies the rows for the test of the same name. The tests share no
// members, only the environment, which is why those that plan faults take the plan away again. The
// statuses expected are 0 for statistics read from a trace, 1 when calls failed, 2 for refused
// arguments or an unreadable trace, and 3 when the library's process ended during the repeats.
class K4CallRepeatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void repeatedCallsPrintTheirStatistics();
    void theIntervalRunsFromStartToStart();
    void aScriptLineBeginsWithItsRepetition();
    void badRepetitionsAreRefusedWithoutACall_data();
    void badRepetitionsAreRefusedWithoutACall();
    void ctrlCEndsTheRepetitionsWithTheirStatistics();
    void ctrlCWhileARepeatedCallHangs();
    void eachRepeatMakesTheCallAsGiven();
    void showPrintsEachCallOrItsChanges_data();
    void showPrintsEachCallOrItsChanges();
    void hostEndsBetweenCallsAreCounted();
    void memoryStaysFlatOverHostRestarts();
    void statsCountATracePerRunAndEntryPoint();
};

// Checks the figures in both forms of output. The failures are certain, so their counts are
// compared exactly; durations and lateness depend on the machine, so only their presence and order
// are.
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
    // One line for the run, two for each of the 25 calls and one for the statistics make 52.
    QCOMPARE(lines.size(), 1 + 50 + 1);
    const QJsonObject statistics = Object(lines.last());
    QCOMPARE(statistics.value("event").toString(), QStringLiteral("statistics"));
    QCOMPARE(statistics.value("entry").toString(), QStringLiteral("mb_bittest_ex6"));
    QCOMPARE(statistics.value("calls").toInt(), 25);
    QCOMPARE(statistics.value("failed").toInt(), 25);
    // The JSON output keys failures by the decimal code: 28720 is 0x7030. The plain output further
    // down shows the same code in hex.
    QCOMPARE(statistics.value("failures").toObject().value("28720").toInt(), 25);
    QCOMPARE(statistics.value("notCompleted").toInt(), 0);
    // At an interval of 1 ms, how many calls come late is up to the machine, so no number is
    // expected.
    QVERIFY(statistics.contains("late"));
    const QJsonObject durations = statistics.value("durationMicros").toObject();
    for (const char *figure : {"min", "median", "p95", "p99", "max"})
        QVERIFY2(durations.contains(figure), figure);
    QVERIFY(durations.value("min").toInt() <= durations.value("median").toInt());
    QVERIFY(durations.value("p99").toInt() <= durations.value("max").toInt());
    // Every call is in the trace as usual.
    QFile file(trace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One line less than on standard output: the statistics are not written to the trace.
    QCOMPARE(Lines(QString::fromUtf8(file.readAll())).size(), 1 + 50);

    // With --count alone the interval is 0, so the calls follow each other at once and the summary
    // says "every 0 ms".
    const Run text = K4Call(kSimulator + QStringList{"--count", "3", "as_zustand_ex6"});
    QCOMPARE(text.status, 1);
    QVERIFY2(text.out.startsWith("as_zustand_ex6 every 0 ms: 3 calls, 3 failed (0x7030 × 3), 0 "
                                 "not completed, 0 late; duration µs: min "),
             text.out.toUtf8().constData());
}

// Times the repeats twice: from outside with a timer, which gives a lower bound, and by the start
// times in the trace, which give an upper one.
void K4CallRepeatTest::theIntervalRunsFromStartToStart()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    // Each call takes 20 ms, half the interval: start to start, ten calls span nine intervals;
    // end to start they would span nine intervals and nine calls.
    PlanFaults(folder, "as_zustand_ex6 delay 20\n");
    QElapsedTimer took;
    took.start();
    const Run run = K4Call(kMisbehaving + QStringList{"--trace", trace, "--json", "--every", "40",
                                                      "--count", "10", "as_zustand_ex6"});
    const qint64 elapsed = took.elapsed();
    // Unset before the first check, because a failing check returns at once and would leave the
    // delay to the tests after this one.
    qunsetenv("K4_FAULT_PLAN");
    const QJsonObject statistics = Object(Lines(run.out).last());
    QCOMPARE(statistics.value("calls").toInt(), 10);
    // Nine intervals between ten starts, plus the process's own start and end.
    QVERIFY2(elapsed >= 360, qPrintable(QString::number(elapsed)));
    QFile file(trace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QDateTime> starts;
    for (const QString &line : Lines(QString::fromUtf8(file.readAll()))) {
        const QJsonObject object = Object(line);
        // Only the "call" lines carry a start; the run's line and the lines written when a call
        // returns are skipped.
        if (object.value("event").toString() == QStringLiteral("call"))
            starts.append(
                QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs));
    }
    QCOMPARE(starts.size(), 10);
    // From the second call on (the first call's line is written once the library's process is
    // ready, after the grid's first point): eight intervals, not eight intervals and eight
    // calls (8 * 60 ms); a call that came late moves the grid by whole intervals, and says so.
    const qint64 span = starts[1].msecsTo(starts.last());
    const qint64 late = statistics.value("late").toInt();
    // With no late call the limit is 8 * 40 + 30 = 350 ms, with one it is 390 ms. Intervals
    // counted from the end of a call would take 8 * 60 = 480 ms and fail both. The 30 ms are slack
    // for the timing of single calls.
    QVERIFY2(span < 8 * 40 + 30 + late * 40,
             qPrintable(QStringLiteral("%1 ms, %2 late").arg(span).arg(late)));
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

// `error` is the message after "k4call: ". The rows cover numbers out of range, options that do
// not go together, and the same mistakes made within a script, where the message also names the
// script and its line.
void K4CallRepeatTest::badRepetitionsAreRefusedWithoutACall_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("error");
    QTest::newRow("no number") << QStringList{"--every", "ten", "as_zustand_ex6"} << QByteArray()
                               << "--every: \"ten\" is no whole number from 0 to 2147483647";
    // The lower limits differ: an interval of 0 is allowed, a count of 0 is not.
    QTest::newRow("count 0") << QStringList{"--count", "0", "as_zustand_ex6"} << QByteArray()
                             << "--count: \"0\" is no whole number from 1 to 2147483647";
    QTest::newRow("negative") << QStringList{"--every", "-5", "as_zustand_ex6"} << QByteArray()
                              << "--every: \"-5\" is no whole number from 0 to 2147483647";
    QTest::newRow("with a script")
        << QStringList{"--every", "5", "--script", "-"} << QByteArray("as_zustand_ex6\n")
        << "--every and --count belong to one call";
    QTest::newRow("with --stats") << QStringList{"--count", "2", "--stats", "-"} << QByteArray()
                                  << "--every and --count belong to one call";
    // The second line is a good call on purpose: it must not be made after the bad first line
    // either.
    QTest::newRow("script line without a call")
        << QStringList{"--script", "-"} << QByteArray("--count 3\nLoadConnection_ex6\n")
        << "-, line 1: no call after --every or --count";
    QTest::newRow("--show without a repetition")
        << QStringList{"--show", "values", "as_zustand_ex6"} << QByteArray()
        << "--show belongs to --every or --count";
    QTest::newRow("--show, another word")
        << QStringList{"--count", "2", "--show", "all", "as_zustand_ex6"} << QByteArray()
        << "--show: \"all\" is neither values nor changes";
    QTest::newRow("--show with --json")
        << QStringList{"--count", "2", "--show", "values", "--json", "as_zustand_ex6"}
        << QByteArray() << "--show belongs to the plain output";
    QTest::newRow("script line, --show without a repetition")
        << QStringList{"--script", "-"} << QByteArray("--show changes as_zustand_ex6\n")
        << "-, line 1: --show belongs to --every or --count";
    // 0x80000000 is 2147483648, one more than the limit. Hex itself is accepted, as the count 0x3
    // in ctrlCWhileARepeatedCallHangs shows.
    QTest::newRow("a count in hex, too big")
        << QStringList{"--count", "0x80000000", "as_zustand_ex6"} << QByteArray()
        << "--count: \"0x80000000\" is no whole number from 1 to 2147483647";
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
    // --trace comes before the row's arguments, since a call's name and its inputs end the command
    // line.
    const Run run = K4Call(kSimulator + QStringList{"--trace", trace} + arguments, script);
    QCOMPARE(run.status, 2);
    // Only the beginning is compared, so the message may go on after the expected text.
    QVERIFY2(run.err.startsWith(QStringLiteral("k4call: ") + error), run.err.toUtf8().constData());
    QVERIFY(run.out.isEmpty());
    // Nothing was called: the trace stays empty.
    QCOMPARE(QFile(trace).size(), 0);
}

// Without --count the calls go on until they are interrupted, so the signal is the only thing that
// can end this run.
void K4CallRepeatTest::ctrlCEndsTheRepetitionsWithTheirStatistics()
{
#if defined(Q_OS_WIN)
    QSKIP("Ctrl+C reaches a console process only from its console");
#else
    QProcess process;
    process.start(QStringLiteral(K4CALL_PATH),
                  kSimulator + QStringList{"--every", "20", "--json", "as_zustand_ex6"});
    QVERIFY(process.waitForStarted());
    // At 20 ms an interval, 300 ms have room for about 15 calls. The check below asks for 5 only,
    // which leaves time for the processes to start.
    QTest::qWait(300);
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    QVERIFY(process.waitForFinished(10000));
    // An unhandled SIGINT would kill k4call and be reported as CrashExit; a normal exit shows that
    // it caught the signal and finished by itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QJsonObject statistics =
        Object(Lines(QString::fromUtf8(process.readAllStandardOutput())).last());
    QCOMPARE(statistics.value("interrupted").toBool(), true);
    QVERIFY(statistics.value("calls").toInt() >= 5);
    QCOMPARE(statistics.value("failed").toInt(), statistics.value("calls").toInt());
    // The status comes from the failed calls, as it would without the interruption: there is no
    // connection, so every call failed.
    QCOMPARE(process.exitCode(), 1);
#endif
}

// Follows one hanging call through three stages: the notice that no answer came, the first Ctrl+C,
// which only asks for an end, and the second, which forces it. `err` collects all of standard
// error, so each stage is checked on what was added to it.
void K4CallRepeatTest::ctrlCWhileARepeatedCallHangs()
{
#if defined(Q_OS_WIN)
    QSKIP("Ctrl+C reaches a console process only from its console");
#else
    QTemporaryDir folder;
    PlanFaults(folder, "as_zustand_ex6 hang\n");
    QProcess process;
    // Needed by ErrorUntil: by default QProcess waits for standard output, which stays silent here
    // while the call hangs.
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(K4CALL_PATH),
                  kMisbehaving + QStringList{"--count", "0x3", "as_zustand_ex6"});
    QVERIFY(process.waitForStarted());
    // Without --timeout, a call that gets no answer is told once, with how to end it.
    QString err;
    ErrorUntil(process, err, QStringLiteral("Ctrl+C twice ends the library's process"));
    // Compared as a whole, so nothing else may have been written to standard error before the
    // notice.
    QCOMPARE(err, QStringLiteral("k4call: no answer from the library's process for 5 s "
                                 "(as_zustand_ex6); Ctrl+C ends the repeats after it, Ctrl+C "
                                 "twice ends the library's process (--timeout SECONDS ends such "
                                 "a call by itself)\n"));
    // The first Ctrl+C waits for the call under way, and says so; the second ends the library's
    // process, and the statistics are printed.
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    ErrorUntil(process, err, QStringLiteral("Ctrl+C again ends the library's process\n"));
    QVERIFY2(err.endsWith(QStringLiteral("k4call: Ctrl+C: waiting for as_zustand_ex6, which is "
                                         "under way, then the repeats end; Ctrl+C again ends "
                                         "the library's process\n")),
             qPrintable(err));
    // The first Ctrl+C must not end k4call while the call is still under way.
    QCOMPARE(process.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    QVERIFY(process.waitForFinished(30000));
    qunsetenv("K4_FAULT_PLAN");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 3);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Of the three calls asked for only the first was made. It counts as not completed rather than
    // failed, since it never returned a code.
    QVERIFY2(out.startsWith(QStringLiteral("as_zustand_ex6 every 0 ms (ended by Ctrl+C): 1 call, "
                                           "0 failed, 1 not completed")),
             qPrintable(out));
#endif
}

// A repeat must start from the inputs given, not from what the call before it wrote back into
// them. If values were carried over, the second call would already show a smaller amount than
// 5000.
void K4CallRepeatTest::eachRepeatMakesTheCallAsGiven()
{
    // The simulated controller leaves a smaller amount and buffer length behind its pointers.
    const Run run = K4Call(kSimulator + QStringList{"--json", "--script", "-"},
                           "LoadConnection cn=1\n--count 3 db_read_ex6 bn=1 amount=5000\n");
    QList<QJsonObject> calls;
    for (const QString &line : Lines(run.out)) {
        const QJsonObject object = Object(line);
        // Leaves out the LoadConnection call, the lines of returns and the statistics.
        if (object.value("event").toString() == QStringLiteral("call") &&
            object.value("entry").toString() == QStringLiteral("db_read_ex6"))
            calls.append(object);
    }
    // Without this check an empty list would pass the loop below unnoticed.
    QCOMPARE(calls.size(), 3);
    for (const QJsonObject &call : calls) {
        const QJsonObject inputs = call.value("inputs").toObject();
        QCOMPARE(inputs.value("amount").toInt(), 5000);
        // The script gives no buffer length: 1024 is what k4call fills in, and it must be there
        // anew for every repeat.
        QCOMPARE(inputs.value("bufferLength").toInt(), 1024);
    }
}

// `shown` holds only the lines of the repeated call; the test takes off the connection's result
// and the statistics first.
void K4CallRepeatTest::showPrintsEachCallOrItsChanges_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("shown"); // each line after its time

    // Three calls with the same result give three equal lines.
    QTest::newRow("values") << QByteArray("LoadConnection cn=1\n--count 3 --show values "
                                          "db_read_ex6 bn=2 a=3\n")
                            << QStringList(3, QStringLiteral("db_read_ex6: 2 5 8"));
    // The same three calls give one line: the first result is shown, and the two after it do not
    // differ from it. The options also stand in the other order here, which must make no
    // difference.
    QTest::newRow("changes") << QByteArray("LoadConnection cn=1\n--show changes --count 3 "
                                           "db_read_ex6 bn=2 a=3\n")
                             << QStringList{QStringLiteral("db_read_ex6: 2 5 8")};
    // No connection is made in this script, so the bit test fails both times and the code is shown
    // with its text in place of a value.
    QTest::newRow("values, a failure with its text")
        << QByteArray("--count 2 --show values mb_bittest_ex6 mbn=3 bn=2\n")
        << QStringList(2, QStringLiteral("mb_bittest_ex6: 0x7030 keine Verbindung / no "
                                         "connection"));
    QTest::newRow("values read") << QByteArray("LoadConnection cn=1\n--count 2 --show values "
                                               "mb_bittest_ex6 mbn=3 bn=2\n")
                                 << QStringList(2, QStringLiteral("mb_bittest_ex6: value 0"));
}

void K4CallRepeatTest::showPrintsEachCallOrItsChanges()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, shown);
    const Run run = K4Call(kSimulator + QStringList{"--script", "-"}, script);
    QStringList lines = Lines(run.out);
    // Only the scripts that make a connection have its result as their first line.
    if (script.startsWith("LoadConnection"))
        QCOMPARE(lines.takeFirst(), QStringLiteral("1: LoadConnection_ex6: OK"));
    // Then the statistics.
    QVERIFY2(!lines.isEmpty() && lines.takeLast().contains(QStringLiteral(" every 0 ms: ")),
             qPrintable(run.out));
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "));
    for (QString &line : lines) {
        QVERIFY2(line.contains(time), qPrintable(line));
        // The times differ from run to run; with them removed the lines can be compared with fixed
        // text.
        line.remove(time);
    }
    QCOMPARE(lines, shown);
}

// The number of library processes is counted independently of k4call, through the lines they add
// to a file, and then compared with the ends that k4call reports, in JSON and in plain text.
void K4CallRepeatTest::hostEndsBetweenCallsAreCounted()
{
    QTemporaryDir folder;
    // The library's process crashes a millisecond after each call returned; each process that
    // the library is loaded in adds a line to `hosts` at its first call.
    const QString hosts = folder.filePath(QStringLiteral("hosts"));
    PlanFaults(folder, "as_zustand_ex6 crash-later 1 hosts " + QFile::encodeName(hosts) + '\n');
    // Removes the file after counting, so that the next run starts from zero. It must therefore be
    // called once after each run, before the next one starts. No file counts as no process.
    const auto started = [&hosts] {
        QFile file(hosts);
        const int count = file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
        file.remove();
        return count;
    };
    // Every process but the last ended before the next one started, and k4call saw each end:
    // between calls, or as the call it ended not completing. Which of the two, and whether a
    // process still answered a call after the one that set its crash off (the call came at
    // once because starting a process made it late), is up to timing; the last process's
    // crash may come after the last call.
    const auto accounted = [](int processes, int between, int notCompleted) {
        const int ends = between + notCompleted;
        return processes >= 2 && ends >= processes - 1 && ends <= processes;
    };
    const Run json = K4Call(
        kMisbehaving + QStringList{"--json", "--every", "100", "--count", "5", "as_zustand_ex6"});
    const int jsonHosts = started();
    const Run text =
        K4Call(kMisbehaving + QStringList{"--every", "100", "--count", "5", "as_zustand_ex6"});
    const int textHosts = started();
    qunsetenv("K4_FAULT_PLAN");
    QCOMPARE(json.status, 3);
    const QJsonObject statistics = Object(Lines(json.out).last());
    QCOMPARE(statistics.value("calls").toInt(), 5);
    QVERIFY2(
        accounted(jsonHosts, statistics.value("endedBetweenCalls").toInt(),
                  statistics.value("notCompleted").toInt()),
        qPrintable(QStringLiteral("%1 processes: %2").arg(jsonHosts).arg(Lines(json.out).last())));
    QCOMPARE(text.status, 3);
    // The part about ends between calls is optional in the text. Where it is missing, the second
    // capture is empty and toInt gives 0. The captures stand in the order of the text, the reverse
    // of the order `accounted` takes them in.
    const QRegularExpressionMatch counts =
        QRegularExpression(
            QStringLiteral(" (\\d+) not completed(?:, (\\d+) ended between calls)?, "))
            .match(text.out);
    QVERIFY2(counts.hasMatch() &&
                 accounted(textHosts, counts.captured(2).toInt(), counts.captured(1).toInt()),
             qPrintable(QStringLiteral("%1 processes: %2").arg(textHosts).arg(text.out)));

    // --stats counts the restarts of a trace alike.
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));
    QFile file(trace);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The JSON output has the form of a trace, so the run above can be fed to --stats and its
    // count compared with the one k4call made while running.
    file.write(json.out.toUtf8());
    file.close();
    const Run stats = K4Call({"--stats", trace, "--json"});
    const QJsonObject run = Object(Lines(stats.out).first());
    QCOMPARE(run.value("all").toObject().value("endedBetweenCalls"),
             statistics.value("endedBetweenCalls"));
}

// Compares two runs that differ only in their number of restarts, so the memory k4call needs in
// any case cancels out and only what grows with each restart remains.
void K4CallRepeatTest::memoryStaysFlatOverHostRestarts()
{
#if defined(Q_OS_WIN)
    QSKIP("measured where the peak of a child's memory is told with its end (wait4)");
#elif defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer holds freed memory back, so a peak tells nothing of a leak");
#else
    QTemporaryDir folder;
    PlanFaults(folder, "as_zustand_ex6 crash-later 1\n");
    // The peak resident memory of k4call over so many restarts of its library's process, in KB.
    const auto peak = [](int restarts) {
        return PeakKilobytes({K4CALL_PATH, "--library", K4_MISBEHAVING_PATH, "--every", "5",
                              "--count", QByteArray::number(restarts), "as_zustand_ex6"});
    };
    const long few = peak(20), many = peak(200);
    qunsetenv("K4_FAULT_PLAN");
    // Two measurements that both gave 0 would have no difference and pass the check below.
    QVERIFY(few > 0 && many > 0);
    // Each restart lost about 11 KB: 180 more restarts took 2 MB more.
    QVERIFY2(many - few < 1000, qPrintable(QStringLiteral("%1 KB, then %2 KB").arg(few).arg(many)));
#endif
}

// Builds a trace whose every line is known, so that the counts and the line numbers of both runs
// can be worked out by hand, then reads it back as JSON and as text.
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
    // A "call" line with no line for its return after it, as a trace looks when the process ended
    // during the call. It follows the second run's two calls and so belongs to that run.
    file.write("{\"seq\":3,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000001Z\",\"entry\":"
               "\"as_zustand_ex6\",\"inputs\":{\"state\":0}}\n");
    file.close();

    const Run run = K4Call({"--stats", trace, "--json"});
    // Reading the trace succeeded; the failures recorded in it do not change the status.
    QCOMPARE(run.status, 0);
    const QStringList lines = Lines(run.out);
    QCOMPARE(lines.size(), 2);
    const QJsonObject first = Object(lines[0]);
    QCOMPARE(first.value("run").toInt(), 1);
    QCOMPARE(first.value("line").toInt(), 1); // its run line
    const QJsonObject reads = first.value("entries").toObject().value("db_read_ex6").toObject();
    // Four calls from the repeated script line and one from the line after it.
    QCOMPARE(reads.value("calls").toInt(), 5);
    // 28756 is 0x7054, the result of reading block 999.
    QCOMPARE(reads.value("failures").toObject().value("28756").toInt(), 1);
    // The failure's text lookup is a call too.
    QCOMPARE(first.value("all").toObject().value("calls").toInt(), 7);
    const QJsonObject second = Object(lines[1]);
    QCOMPARE(second.value("run").toInt(), 2);
    QCOMPARE(second.value("line").toInt(), 16);
    const QJsonObject states =
        second.value("entries").toObject().value("as_zustand_ex6").toObject();
    // Two calls made by k4call and the one appended by hand. The failures of the repeated call
    // added no text lookups: the plain output below gives 3 calls for the whole run as well.
    QCOMPARE(states.value("calls").toInt(), 3);
    QCOMPARE(states.value("notCompleted").toInt(), 1);

    const Run text = K4Call({"--stats", trace});
    QVERIFY2(text.out.startsWith("run 1 (from line 1): 7 calls, 1 failed (0x7054 × 1), 0 not "
                                 "completed; duration µs: min "),
             text.out.toUtf8().constData());
    QVERIFY(text.out.contains(
        "\nrun 2 (from line 16): 3 calls, 2 failed (0x7030 × 2), 1 not completed"));
    // The figures for an entry point are indented by two spaces below those of their run.
    QVERIFY(text.out.contains("\n  db_read_ex6: 5 calls, 1 failed (0x7054 × 1)"));

    const Run missing = K4Call({"--stats", folder.filePath(QStringLiteral("none.jsonl"))});
    QCOMPARE(missing.status, 2);
    QVERIFY(missing.err.startsWith("k4call: "));
}

// Runs the slots with a QCoreApplication, which is enough for QProcess and needs no display.
QTEST_GUILESS_MAIN(K4CallRepeatTest)
#include "tst_k4call_repeat.moc"
