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

QTEST_GUILESS_MAIN(K4CallEvidenceTest)
#include "tst_k4call_evidence.moc"
