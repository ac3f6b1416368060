// k4call's evidence when it is ended from outside or fed what is no file: a line of its trace is
// whole or absent, and what it reads is read or refused, never taken for "no calls".
#include "K4CallRun.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QStringList kSimulator{QStringLiteral("--library"), QStringLiteral(K4_SIMULATOR_PATH)};
const QString kTornTail = QStringLiteral(K4_TRACE_FIXTURES "/torn_tail.jsonl");

#if defined(Q_OS_UNIX)
// The bytes of a descriptor that has them, waiting for each piece at most a minute (a k4call
// that never writes fails the test rather than hanging it); false at its end.
bool ReadSome(int descriptor, QByteArray &into)
{
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, 60000) != 1)
        qFatal("k4call wrote nothing for a minute");
    char piece[65536];
    const ssize_t got = read(descriptor, piece, sizeof piece);
    if (got < 0 && errno == EAGAIN)
        return true;
    if (got <= 0)
        return false;
    into.append(piece, qsizetype(got));
    return true;
}
#endif

} // namespace

class K4CallEvidenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSignalEndsK4CallOnlyBetweenLines_data();
    void aSignalEndsK4CallOnlyBetweenLines();
    void aTraceCutShortIsReadUpToItsLastLine_data();
    void aTraceCutShortIsReadUpToItsLastLine();
    void statisticsReadAStreamOnce_data();
    void statisticsReadAStreamOnce();
    void aTraceOfAnOlderVersionReplaysAtItsDefaults();
};

void K4CallEvidenceTest::aSignalEndsK4CallOnlyBetweenLines_data()
{
    QTest::addColumn<int>("signal");
#if defined(Q_OS_UNIX)
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
#endif
}

void K4CallEvidenceTest::aSignalEndsK4CallOnlyBetweenLines()
{
#if defined(Q_OS_UNIX)
    QFETCH(int, signal);
    // The trace is a FIFO that this test reads: k4call's write of a result line far longer than
    // the pipe holds waits for the test, which sends the signal once it has read a part of it.
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("trace.jsonl"));
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const int in = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(in >= 0);
    constexpr int kOffered = 200000; // 400000 hex digits in the result line
    QVERIFY(fcntl(in, F_GETPIPE_SZ) < kOffered);
    QProcess k4call;
    k4call.start(QStringLiteral(K4CALL_PATH),
                 kSimulator + QStringList{QStringLiteral("--trace"), fifo,
                                          QStringLiteral("db_read"),
                                          QStringLiteral("bl=%1").arg(kOffered)});
    QVERIFY(k4call.waitForStarted());
    QByteArray trace;
    // The run line, the call line, then a first piece of the result line.
    while (trace.count('\n') < 2 || trace.endsWith('\n')) {
        if (!ReadSome(in, trace))
            QFAIL(qPrintable(QStringLiteral("the trace ended early: ") + QString::fromUtf8(trace)));
    }
    QVERIFY(kill(pid_t(k4call.processId()), signal) == 0);
    while (ReadSome(in, trace)) {
    }
    close(in);
    QVERIFY(k4call.waitForFinished(60000));
    QCOMPARE(k4call.exitStatus(), QProcess::CrashExit);
    QCOMPARE(k4call.exitCode(), signal);
    // Every line whole, the result line the last.
    QVERIFY2(trace.endsWith('\n'), trace.right(200).constData());
    const QList<QByteArray> lines = trace.chopped(1).split('\n');
    QCOMPARE(lines.size(), 3);
    const QJsonObject result = QJsonDocument::fromJson(lines.last()).object();
    QCOMPARE(result.value(u"event").toString(), QStringLiteral("result"));
    QCOMPARE(result.value(u"outputs").toObject().value(u"buffer").toString().size(), 2 * kOffered);
#else
    QSKIP("signals that end a program are Unix's");
#endif
}

// The fixture: four calls, the last one's result line cut short by a kill.
void K4CallEvidenceTest::aTraceCutShortIsReadUpToItsLastLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // the end of standard output
    QTest::addColumn<QString>("err");
    const QString replayed =
        QStringLiteral(
            "k4call: %1, line 9 is cut short: the program that wrote it ended while writing; the 4 "
            "calls before it were replayed\n")
            .arg(kTornTail);
    // The call whose result was cut did not return, as a call line without its result.
    QTest::newRow("replay")
        << kSimulator + QStringList{QStringLiteral("--replay"), kTornTail} << 1
        << "seq 4 as_zustand_ex6 (line 8): no result was recorded (the call did not return); now "
           "0 (0x0)\n4 calls replayed: 1 differs\n"
        << replayed;
    QTest::newRow("replay, JSON") << kSimulator + QStringList{QStringLiteral("--json"),
                                                              QStringLiteral("--replay"), kTornTail}
                                  << 1 << "{\"cutShortLine\":9,\"differing\":1,\"replayed\":4}\n"
                                  << replayed;
    QTest::newRow("statistics")
        << QStringList{QStringLiteral("--stats"), kTornTail} << 0
        << "  as_zustand_ex6: 1 call, 0 failed, 1 not completed\nline 9 is cut short: the "
           "program that wrote it ended while writing; the 4 calls before it were counted\n"
        << QString();
    QTest::newRow("statistics, JSON")
        << QStringList{QStringLiteral("--json"), QStringLiteral("--stats"), kTornTail} << 0
        << "{\"cutShortLine\":9}\n"
        << QString();
}

void K4CallEvidenceTest::aTraceCutShortIsReadUpToItsLastLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run = K4Call(arguments);
    QCOMPARE(run.err, err);
    QVERIFY2(run.out.endsWith(out), qPrintable(run.out));
    QCOMPARE(run.status, status);
}

// --stats of what has no size to read up to: read to its end once, not taken for "no calls".
void K4CallEvidenceTest::statisticsReadAStreamOnce_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("told");
    const QString counted = QStringLiteral("the 4 calls before it were counted\n");
#if defined(Q_OS_UNIX)
    QTest::newRow("a pipe") << "/dev/stdin" << counted;
    QTest::newRow("a FIFO") << "|" << counted;
#endif
#if defined(Q_OS_LINUX)
    QTest::newRow("a file under /proc")
        << "/proc/self/limits"
        << "lines passed over that are no trace lines (the first: line 1)\n";
#endif
    QTest::newRow("standard input") << "-" << counted;
}

void K4CallEvidenceTest::statisticsReadAStreamOnce()
{
    QFETCH(QString, source);
    QFETCH(QString, told);
    const QByteArray trace = FileContents(kTornTail);
    QTemporaryDir folder;
    QProcess k4call;
#if defined(Q_OS_UNIX)
    if (source == QStringLiteral("|")) {
        source = folder.filePath(QStringLiteral("trace.fifo"));
        QVERIFY(mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
        k4call.start(QStringLiteral(K4CALL_PATH), {QStringLiteral("--stats"), source});
        // Opened once k4call has opened it to read.
        QFile fifo(source);
        QVERIFY(fifo.open(QIODevice::WriteOnly));
        QCOMPARE(fifo.write(trace), trace.size());
        fifo.close();
        QVERIFY(k4call.waitForFinished(60000));
        QCOMPARE(k4call.exitCode(), 0);
        QVERIFY2(QString::fromUtf8(k4call.readAllStandardOutput()).endsWith(told),
                 qPrintable(k4call.readAllStandardError()));
        return;
    }
#endif
    const Run run =
        Finished(k4call, QStringLiteral(K4CALL_PATH), {QStringLiteral("--stats"), source}, trace);
    QCOMPARE(run.err, QString());
    QVERIFY2(run.out.endsWith(told), qPrintable(run.out));
    QCOMPARE(run.status, 0);
}

// A trace written before a parameter was added to its entry: the parameter is read at its
// default, told once for each program version, and an output it lacks is not compared.
void K4CallEvidenceTest::aTraceOfAnOlderVersionReplaysAtItsDefaults()
{
    QList<QByteArray> lines = FileContents(kTornTail).split('\n');
    // db_read_ex6's call and result lines without "spare".
    QVERIFY(lines[5].contains(R"("spare":0,)") && lines[6].contains(R"(,"spare":0})"));
    lines[5].replace(R"("spare":0,)", "");
    lines[6].replace(R"(,"spare":0})", "}");
    QByteArray run;
    for (int i = 0; i < 7; ++i)
        run += lines[i] + '\n';
    QByteArray newer = run;
    newer.replace(R"("version":"1.0.0")", R"("version":"1.0.1")");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("old.jsonl"));
    // Two runs of one version, and one of the next that lacks the same.
    WriteFile(path, run + run + newer);
    const Run replay = K4Call(kSimulator + QStringList{QStringLiteral("--replay"), path});
    const QString lack = QStringLiteral("k4call: %1: traces of k4call %2 lack %3 spare of "
                                        "db_read_ex6; %4 (first at line %5)\n");
    QCOMPARE(replay.err, lack.arg(path, "1.0.0", "input", "read at its default 0", "6") +
                             lack.arg(path, "1.0.0", "output", "it is not compared", "7") +
                             lack.arg(path, "1.0.1", "input", "read at its default 0", "20") +
                             lack.arg(path, "1.0.1", "output", "it is not compared", "21"));
    QCOMPARE(replay.out, QStringLiteral("9 calls replayed: all agree\n"));
    QCOMPARE(replay.status, 0);
}

QTEST_GUILESS_MAIN(K4CallEvidenceTest)
#include "tst_k4call_evidence.moc"
