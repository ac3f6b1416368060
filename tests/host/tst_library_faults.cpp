// Every fault of the misbehaving library, run through k4call with the library host and, where
// the fault is the library's own business, in process. Whatever the fault, it never passes as
// success, the trace stays whole and replayable, nothing of the library outlives k4call, and
// repeating the fault does not make k4call grow.
#include "K4CallRun.h"
#include "LibraryProcesses.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kLibrary = QStringLiteral(K4_MISBEHAVING_PATH);
const QByteArray kConnect = "LoadConnection_ex6 cn=1\n";
const QByteArray kRead = "db_read_ex6 bn=1 amount=4\n";

// Where a row runs: through the host (a hang ended after a second) or in k4call itself.
const QStringList kHost{QStringLiteral("--timeout"), QStringLiteral("1")};
const QStringList kInProcess{QStringLiteral("--in-process")};

#if !defined(Q_OS_WIN)
// The peak resident memory of k4call over so many repeats of the call, in KB.
long PeakOfRepeats(const QStringList &place, const QStringList &call, int repeats)
{
    QList<QByteArray> words{K4CALL_PATH, "--library", kLibrary.toLocal8Bit()};
    for (const QString &word : place + QStringList{"--every", "0", "--count"})
        words << word.toLocal8Bit();
    words << QByteArray::number(repeats);
    for (const QString &word : call)
        words << word.toLocal8Bit();
    return PeakKilobytes(words);
}
#endif

} // namespace

class LibraryFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyFaultIsToldAndLeavesNothing_data();
    void everyFaultIsToldAndLeavesNothing();

private:
    QTemporaryDir m_folder;
};

void LibraryFaultsTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    qputenv("K4_FAULT_FORWARD", K4_SIMULATOR_PATH);
}

// Each row: where it runs, the fault plan (%1 stands for the row's folder), the script after
// the connection is opened, the entry point that must not show "OK", k4call's status and a word
// of its reason (-1: k4call itself ended by the fault), the call repeated for the memory (none:
// repeats tell nothing more), and why the row cannot apply on Windows.
void LibraryFaultsTest::everyFaultIsToldAndLeavesNothing_data()
{
    QTest::addColumn<QStringList>("place");
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("repeated");
    QTest::addColumn<QString>("notOnWindows");

    const QStringList read{"db_read_ex6", "bn=1", "amount=4"};
    const QStringList none;
    const QString noSignals = QStringLiteral("no signals on Windows");
    // The rows' checks hold the tool to something: without a fault the same script succeeds.
    QTest::newRow("no fault, host")
        << kHost << QByteArray() << kRead << QString() << 0 << "OK" << read << QString();

    QTest::newRow("crash, host") << kHost << QByteArray("db_read_ex6 crash") << kRead
                                 << "db_read_ex6" << 3 << "did not complete" << read << QString();
    QTest::newRow("crash, in process") << kInProcess << QByteArray("db_read_ex6 crash") << kRead
                                       << "db_read_ex6" << -1 << QString() << none << QString();
    QTest::newRow("exit, host") << kHost << QByteArray("db_read_ex6 exit 0") << kRead
                                << "db_read_ex6" << 3 << "exit status 0" << none << QString();
    QTest::newRow("hang, host") << kHost << QByteArray("db_read_ex6 hang") << kRead << "db_read_ex6"
                                << 3 << "allowed for a call" << none << QString();
    QTest::newRow("delay beyond the timeout, host")
        << kHost << QByteArray("db_read_ex6 delay 1500") << kRead << "db_read_ex6" << 3
        << "allowed for a call" << none << QString();
    for (const QStringList &place : {kHost, kInProcess}) {
        const char *where = place == kHost ? "host" : "in process";
        // exit(), whose exit handlers run; an _exit in process ends k4call with the library's
        // own status before any code of k4call can run (only the host can tell that one).
        QTest::addRow("quit, %s", where)
            << place << QByteArray("db_read_ex6 quit 0") << kRead << "db_read_ex6" << 3
            << "did not complete" << none << QString();
        QTest::addRow("fail, %s", where) << place << QByteArray("db_read_ex6 fail 28720") << kRead
                                         << "db_read_ex6" << 1 << "0x7030" << read << QString();
        QTest::addRow("text, %s", where)
            << place << QByteArray("db_read_ex6 fail 28720\nGetErrorMessage_ex6 text") << kRead
            << "db_read_ex6" << 1 << "\\x1b[31mgone" << read << QString();
        // The status the calls earned, whatever the library's end at unload says.
        QTest::addRow("unload-exit, %s", where)
            << place << QByteArray("LoadConnection_ex6 unload-exit 0\ndb_read_ex6 fail 28720")
            << kRead << "db_read_ex6" << 1 << "0x7030" << none << QString();
    }
    for (const char *how : {"raise", "kill", "tkill"})
        QTest::addRow("%s SEGV, host", how)
            << kHost << QByteArray("db_read_ex6 ") + how + " SEGV" << kRead << "db_read_ex6" << 3
            << "did not complete" << none << (qstrcmp(how, "raise") == 0 ? QString() : noSignals);
    for (const char *how : {"memset 1", "loop 100", "memset 65536", "before 16", "before 8000",
                            "spare", "scalar 8", "scalar 200"})
        QTest::addRow("%s, host", how)
            << kHost << QByteArray("db_read_ex6 ") + how << kRead << "db_read_ex6" << 3
            << "offered for its" << (qstrcmp(how, "memset 1") == 0 ? read : none) << QString();
    QTest::newRow("scalar 2 into the state, host")
        << kHost << QByteArray("as_zustand_ex6 scalar 2") << QByteArray("as_zustand_ex6\n")
        << "as_zustand_ex6" << 3 << "offered for its state" << none << QString();
    QTest::newRow("input, host") << kHost << QByteArray("db_write_ex6 input")
                                 << QByteArray("db_write_ex6 bn=1 amount=4\n") << "db_write_ex6"
                                 << 3 << "wrote into its input buffer"
                                 << QStringList{"db_write_ex6", "bn=1", "amount=4"} << QString();
    QTest::newRow("input into the name, host")
        << kHost << QByteArray("LoadConnection_ex6 input") << QByteArray() << "LoadConnection_ex6"
        << 3 << "wrote into its input accessPointName" << none << QString();
    // Written or crashed after the call returned: told at the next call, which waits long
    // enough for it.
    const QByteArray readThenState = kRead + "as_zustand_ex6\n";
    QTest::newRow("late, host") << kHost
                                << QByteArray("db_read_ex6 late 30\nas_zustand_ex6 delay 300")
                                << readThenState << "as_zustand_ex6" << 3
                                << "after that call had returned" << none << QString();
    QTest::newRow("crash-later, host")
        << kHost << QByteArray("db_read_ex6 crash-later 30\nas_zustand_ex6 delay 300")
        << readThenState << "as_zustand_ex6" << 3 << "did not complete" << read << QString();
    QTest::newRow("forge, host") << kHost << QByteArray("db_read_ex6 forge") << kRead
                                 << "db_read_ex6" << 3 << "a protocol fault" << read << QString();
    QTest::newRow("garbage, host") << kHost << QByteArray("db_read_ex6 garbage") << kRead
                                   << "db_read_ex6" << 3 << "a protocol fault" << none << QString();
    QTest::newRow("close, host") << kHost << QByteArray("db_read_ex6 close") << kRead
                                 << "db_read_ex6" << 3 << "closed the pipe" << none
                                 << QStringLiteral("the CRT of Windows takes a bad descriptor "
                                                   "for a fault of its caller");
    // What the library leaves running: a child, a daemon, a host that ignores SIGTERM.
    QTest::newRow("child, host") << kHost << QByteArray("db_read_ex6 child %1/child hang") << kRead
                                 << "db_read_ex6" << 3 << "allowed for a call" << none << QString();
    QTest::newRow("daemon, host") << kHost << QByteArray("db_read_ex6 daemon %1/daemon hang")
                                  << kRead << "db_read_ex6" << 3 << "allowed for a call" << none
                                  << QString();
    QTest::newRow("block-term, host")
        << kHost << QByteArray("db_read_ex6 block-term daemon %1/daemon hang") << kRead
        << "db_read_ex6" << 3 << "allowed for a call" << none << noSignals;
}

void LibraryFaultsTest::everyFaultIsToldAndLeavesNothing()
{
    QFETCH(QStringList, place);
    QFETCH(QByteArray, faults);
    QFETCH(QByteArray, script);
    QFETCH(QString, entry);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(QStringList, repeated);
    QFETCH(QString, notOnWindows);
#if defined(Q_OS_WIN)
    if (!notOnWindows.isEmpty())
        QSKIP(qPrintable(notOnWindows));
#endif
    // A plan of the row's own, so that what inherited it is this row's.
    QTemporaryDir folder(m_folder.filePath(QStringLiteral("row-XXXXXX")));
    QVERIFY(folder.isValid());
    const QString plan = folder.filePath(QStringLiteral("plan"));
    WriteFile(plan, QByteArray(faults).replace("%1", QFile::encodeName(folder.path())) + '\n');
    qputenv("K4_FAULT_PLAN", QFile::encodeName(plan));
    const QString trace = folder.filePath(QStringLiteral("trace.jsonl"));

    const Run run = K4Call(QStringList{"--library", kLibrary, "--trace", trace} + place +
                               QStringList{"--script", "-"},
                           kConnect + script);
    const QString said = run.out + run.err;
    QCOMPARE(run.status, status);
    QVERIFY2(said.contains(reason), qPrintable(said));
    if (!entry.isEmpty()) {
        // No line of k4call's own says the faulty call succeeded (a library's text may, but
        // indented under its result).
        const QRegularExpression success(QStringLiteral("^\\d+: ") + entry +
                                             QStringLiteral(": OK$"),
                                         QRegularExpression::MultilineOption);
        QVERIFY2(!run.out.contains(success), qPrintable(said));
    }

    // Every line of the trace whole, and the trace replayable: differences are fine, a refusal
    // of the file is not.
    const QByteArray lines = FileContents(trace);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.endsWith('\n'), lines.right(200).constData());
    for (const QByteArray &line : lines.chopped(1).split('\n'))
        QVERIFY2(QJsonDocument::fromJson(line).isObject(), line.constData());
    qunsetenv("K4_FAULT_PLAN");
    const Run replay = K4Call({"--replay", trace, "--library", QStringLiteral(K4_SIMULATOR_PATH)});
    QVERIFY2(replay.status == 0 || replay.status == 1, qPrintable(replay.out + replay.err));
    QVERIFY2(replay.out.contains(QStringLiteral(" replayed: ")),
             qPrintable(replay.out + replay.err));

#if !defined(Q_OS_WIN)
    // Nothing that inherited the plan is left once the host's own end had its grace.
    QTRY_COMPARE_WITH_TIMEOUT(ProcessesInheriting("K4_FAULT_PLAN=" + QFile::encodeName(plan)),
                              QList<qint64>(), 8000);

    // Flat over repeats of the fault: what three hundred take beyond a hundred is no leak per
    // call (the first hundred warm up what a process holds, which varies with the machine's
    // load by some hundred kilobytes; the leak of a host restart was 11 KB each).
    if (!repeated.isEmpty()) {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer holds freed memory back, so a peak tells nothing of a leak");
#endif
        qputenv("K4_FAULT_PLAN", QFile::encodeName(plan));
        const long few = PeakOfRepeats(place, repeated, 100);
        const long many = PeakOfRepeats(place, repeated, 300);
        qunsetenv("K4_FAULT_PLAN");
        QVERIFY(few > 0 && many > 0);
        QVERIFY2(many - few < 1024,
                 qPrintable(QStringLiteral("%1 KB, then %2 KB").arg(few).arg(many)));
        QTRY_COMPARE_WITH_TIMEOUT(ProcessesInheriting("K4_FAULT_PLAN=" + QFile::encodeName(plan)),
                                  QList<qint64>(), 8000);
    }
#else
    // No environment of another process to read, and no peak told with a child's end: the
    // job object ends what the host started, and the memory is measured on Linux.
    Q_UNUSED(repeated);
#endif
}

QTEST_GUILESS_MAIN(LibraryFaultsTest)
#include "tst_library_faults.moc"
