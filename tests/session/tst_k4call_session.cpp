#include "K4CallRun.h"
#include "LibrarySearch.h"
#include "ProcessEnds.h"
#include "SessionMessages.h"
#include "SessionPlace.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

// Last: on Windows it brings windows.h, whose IN and OUT macros the description's must precede.
#include "HeldProcess.h"

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace {

const QString kMisbehaving = QStringLiteral(K4_MISBEHAVING_PATH);

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The lines that k4call printed on a stream of a process that still runs, until `what` is among
// them.
bool AwaitText(QProcess &process, QProcess::ProcessChannel channel, const QString &what,
               QString &seen)
{
    process.setReadChannel(channel);
    while (!seen.contains(what)) {
        if (!process.waitForReadyRead(30000))
            return false;
        seen += QString::fromUtf8(process.readAll());
    }
    return true;
}

} // namespace

class K4CallSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void aSessionKeepsItsConnectionAcrossCommands();
    void aSessionEndsWhenIdle();
    void anEndIsKeptWhileTheStateIsRead();
    void aCrashOfTheLibraryIsToldAndTheNextCallStartsItAgain_data();
    void aCrashOfTheLibraryIsToldAndTheNextCallStartsItAgain();
    void aSessionWhoseProcessWasKilledStartsAgain();
    void twoK4CallsTakeTurns();
    void aSessionAnswersWhileACallWaits();
    void aCallThatHangsEndsAtItsTimeout();
    void aFolderOpenToOthersIsRefused();
    void anotherUserIsRefused();

private:
    QString folder() const { return m_runtime.filePath(QStringLiteral("k4call")); }
    QJsonObject state(const QString &name) const
    {
        return QJsonDocument::fromJson(
                   Contents(QDir(folder()).filePath(name + QStringLiteral(".json"))))
            .object();
    }
    // The session as --sessions shows it now.
    QJsonObject live(const QString &name) const
    {
        for (const QJsonObject &row : JsonLines(
                 K4Call({QStringLiteral("--sessions"), QStringLiteral("--json")}).out.toUtf8())) {
            if (row.value(u"session").toString() == name)
                return row;
        }
        return {};
    }
    // Starts the session with a connection opened, and ends it after the test.
    void open(const QString &name, const QStringList &library);
    // Ends it, and checks that its processes went with it.
    void end(const QString &name);

    QTemporaryDir m_runtime;
    QTemporaryDir m_files;
    QStringList m_sessions;
};

void K4CallSessionTest::initTestCase()
{
    QVERIFY(m_runtime.isValid() && m_files.isValid());
    // A runtime folder of the test's own: nothing of another run or of the user is met.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qunsetenv("K4CALL_SESSION");
    qunsetenv("K4CALL_SESSION_IDLE_SECONDS");
    qputenv("K4_FAULT_FORWARD", K4_SIMULATOR_PATH);
    qputenv("K4_FAULT_PLAN", QFile::encodeName(m_files.filePath(QStringLiteral("plan"))));
    Write(m_files.filePath(QStringLiteral("plan")), {});
}

void K4CallSessionTest::cleanup()
{
    for (const QString &name : std::exchange(m_sessions, {})) {
        // One that ended was shown by --sessions, or still says so.
        if (const QJsonObject left = state(name); !left.isEmpty() && !left.contains(u"endReason"))
            end(name);
    }
}

void K4CallSessionTest::open(const QString &name, const QStringList &library)
{
    m_sessions << name;
    const Run opened =
        K4Call(library + QStringList{QStringLiteral("--session"), name,
                                     QStringLiteral("LoadConnection_ex6"), QStringLiteral("cn=1")});
    QCOMPARE(opened.err, QString());
    QCOMPARE(opened.status, 0);
}

void K4CallSessionTest::end(const QString &name)
{
    const QJsonObject running = live(name);
    const HeldProcess session(running.value(u"pid").toInteger());
    const HeldProcess host(running.value(u"hostPid").toInteger());
    const Run ended = K4Call({QStringLiteral("--session"), name, QStringLiteral("--end")});
    QVERIFY2(ended.status == 0, qPrintable(ended.err));
    QVERIFY2(ended.err.contains(QStringLiteral("session %1 ended").arg(name)),
             qPrintable(ended.err));
    QVERIFY(state(name).value(u"endReason").toString().contains(u"--end"));
    QTRY_VERIFY_WITH_TIMEOUT(session.gone(), 20000);
    // The host ends by itself once its input closed: the session does not wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(host.gone(), 20000);
    // Nothing of it is left but its log and its state, until --sessions has shown it.
    QVERIFY(!QFile::exists(QDir(folder()).filePath(name + QStringLiteral(".lock"))));
    QVERIFY(!QFile::exists(QDir(folder()).filePath(name + QStringLiteral(".socket"))));
}

void K4CallSessionTest::aSessionKeepsItsConnectionAcrossCommands()
{
    const QString first = m_files.filePath(QStringLiteral("first.jsonl"));
    const QString second = m_files.filePath(QStringLiteral("second.jsonl"));
    m_sessions << QStringLiteral("lab");
    const Run opened = K4Call({QStringLiteral("--simulator"), QStringLiteral("--session"),
                               QStringLiteral("lab"), QStringLiteral("--trace"), first,
                               QStringLiteral("LoadConnection_ex6"), QStringLiteral("cn=1")});
    QCOMPARE(opened.status, 0);
    // A second command, from the environment's session, reads through the connection.
    qputenv("K4CALL_SESSION", "lab");
    const Run read =
        K4Call({QStringLiteral("--simulator"), QStringLiteral("--trace"), second,
                QStringLiteral("db_read_ex6"), QStringLiteral("bn=1"), QStringLiteral("amount=8")});
    qunsetenv("K4CALL_SESSION");
    QCOMPARE(read.err, QString());
    QCOMPARE(read.status, 0);
    QVERIFY2(read.out.contains(QStringLiteral(" 1 4 7 10 13 16 19 22")), qPrintable(read.out));

    const QJsonObject running = live(QStringLiteral("lab"));
    const qint64 pid = running.value(u"pid").toInteger();
    for (const QString &trace : {first, second}) {
        const QJsonObject run = JsonLines(Contents(trace)).value(0);
        QCOMPARE(run.value(u"session").toString(), QStringLiteral("lab"));
        QCOMPARE(run.value(u"sessionPid").toInteger(), pid);
        QCOMPARE(run.value(u"hostPid").toInteger(), running.value(u"hostPid").toInteger());
    }

    const Run listed = K4Call({QStringLiteral("--sessions"), QStringLiteral("--json")});
    QCOMPARE(listed.status, 0);
    const QJsonObject row = JsonLines(listed.out.toUtf8()).value(0);
    QCOMPARE(row.value(u"session").toString(), QStringLiteral("lab"));
    QCOMPARE(row.value(u"calls").toInteger(), 2);
    QCOMPARE(row.value(u"pid").toInteger(), pid);
    QVERIFY(row.value(u"library").toString().endsWith(k4::LibrarySearch::fileName()));

    // A library asked for that the session does not hold is refused, naming both.
    const Run other =
        K4Call({QStringLiteral("--library"), kMisbehaving, QStringLiteral("--session"),
                QStringLiteral("lab"), QStringLiteral("as_zustand_ex6")});
    QCOMPARE(other.status, 2);
    // (On Windows the path is told as the system names it.)
    QVERIFY2(other.err.contains(QStringLiteral("(the simulated controller), not ")) &&
                 other.err.contains(QStringLiteral("misbehaving")),
             qPrintable(other.err));

    end(QStringLiteral("lab"));
    // Its end is shown once.
    const Run endedList = K4Call({QStringLiteral("--sessions")});
    QVERIFY2(endedList.out.contains(QStringLiteral("ended by k4call --end")),
             qPrintable(endedList.out));
    QCOMPARE(K4Call({QStringLiteral("--sessions")}).out, QStringLiteral("No sessions.\n"));
    const Run gone =
        K4Call({QStringLiteral("--session"), QStringLiteral("lab"), QStringLiteral("--end")});
    QCOMPARE(gone.status, 1);
    QVERIFY(gone.err.contains(QStringLiteral("no session lab runs")));

    // The session's traces replayed in order replay the session; the second alone lacks its
    // connection.
    const QString both = m_files.filePath(QStringLiteral("both.jsonl"));
    Write(both, Contents(first) + Contents(second));
    const Run replayed = K4Call({QStringLiteral("--simulator"), QStringLiteral("--replay"), both});
    QCOMPARE(replayed.out, QStringLiteral("2 calls replayed: all agree\n"));
    QCOMPARE(replayed.status, 0);
    QCOMPARE(K4Call({QStringLiteral("--simulator"), QStringLiteral("--replay"), second}).status, 1);

    // Its log stays, and the next session of its name adds to it.
    const QString log = QDir(folder()).filePath(QStringLiteral("lab.log"));
    const QByteArray ended = "k4call session: ended by k4call --end";
    QCOMPARE(Contents(log).count(ended), 1);
    open(QStringLiteral("lab"), {QStringLiteral("--simulator")});
    end(QStringLiteral("lab"));
    QCOMPARE(Contents(log).count(ended), 2);
}

void K4CallSessionTest::aSessionEndsWhenIdle()
{
    // The idle time in seconds instead of minutes, for this test.
    qputenv("K4CALL_SESSION_IDLE_SECONDS", "1");
    open(QStringLiteral("idle"), {QStringLiteral("--simulator")});
    qunsetenv("K4CALL_SESSION_IDLE_SECONDS");
    const QJsonObject running = state(QStringLiteral("idle"));
    const HeldProcess session(running.value(u"pid").toInteger());
    const HeldProcess host(running.value(u"hostPid").toInteger());
    QTRY_VERIFY_WITH_TIMEOUT(state(QStringLiteral("idle")).contains(QStringLiteral("endReason")),
                             30000);
    QCOMPARE(state(QStringLiteral("idle")).value(u"endReason").toString(),
             QStringLiteral("idle for 1 s"));
    QTRY_VERIFY_WITH_TIMEOUT(session.gone(), 20000);
    // The host ends by itself once its input closed: the session does not wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(host.gone(), 20000);
    const Run listed = K4Call({QStringLiteral("--sessions")});
    QVERIFY2(listed.out.contains(QStringLiteral("idle for 1 s")), qPrintable(listed.out));

    for (const QStringList &wrong :
         {QStringList{QStringLiteral("--session"), QStringLiteral("idle"), QStringLiteral("--idle"),
                      QStringLiteral("0"), QStringLiteral("as_zustand_ex6")},
          QStringList{QStringLiteral("--idle"), QStringLiteral("5"),
                      QStringLiteral("as_zustand_ex6")},
          QStringList{QStringLiteral("--session"), QStringLiteral("../x"),
                      QStringLiteral("as_zustand_ex6")}}) {
        const Run refused = K4Call(wrong);
        QCOMPARE(refused.status, 2);
        QVERIFY(!refused.err.isEmpty());
    }
}

// The library crashes in a call, which is told to its k4call (status 3), or right after one has
// returned, while no call waits; either way the next k4call is told, and its call starts the
// library again.
// A k4call that reads the session's state as the session ends (on Windows its open file holds
// up the session's write of it) costs the state nothing, and `--end` returns once the state
// says so.
void K4CallSessionTest::anEndIsKeptWhileTheStateIsRead()
{
    open(QStringLiteral("read"), {QStringLiteral("--simulator")});
    QFile held(QDir(folder()).filePath(QStringLiteral("read.json")));
    QVERIFY(held.open(QIODevice::ReadOnly));
    QProcess ending;
    ending.start(QStringLiteral(K4CALL_PATH),
                 {QStringLiteral("--session"), QStringLiteral("read"), QStringLiteral("--end")});
    QVERIFY(ending.waitForStarted());
    // Held while the session ends, as long as a slow reader might.
    QTest::qWait(500);
    held.close();
    // (It may have ended while the test waited.)
    ending.waitForFinished(30000);
    QCOMPARE(ending.state(), QProcess::NotRunning);
    QCOMPARE(ending.exitCode(), 0);
    QVERIFY2(state(QStringLiteral("read")).value(u"endReason").toString().contains(u"--end"),
             Contents(QDir(folder()).filePath(QStringLiteral("read.log"))).constData());
}

void K4CallSessionTest::aCrashOfTheLibraryIsToldAndTheNextCallStartsItAgain_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<int>("status");   // of the k4call whose call the plan meets
    QTest::addColumn<QString>("told"); // on its standard error
    QTest::newRow("in a call") << QByteArray("db_read_ex6 crash\n") << 3
                               << QStringLiteral("db_read_ex6 did not complete: the library's "
                                                 "process ended (%1)")
                                      .arg(kCrash);
    QTest::newRow("between calls") << QByteArray("db_read_ex6 crash-later 50\n") << 0 << QString();
}

void K4CallSessionTest::aCrashOfTheLibraryIsToldAndTheNextCallStartsItAgain()
{
    QFETCH(QByteArray, plan);
    QFETCH(int, status);
    QFETCH(QString, told);
    const QString planFile = m_files.filePath(QStringLiteral("plan"));
    open(QStringLiteral("crash"), {QStringLiteral("--library"), kMisbehaving});
    const qint64 firstHost = live(QStringLiteral("crash")).value(u"hostPid").toInteger();
    const HeldProcess firstHostProcess(firstHost);
    Write(planFile, plan);
    const Run crashed = K4Call({QStringLiteral("--session"), QStringLiteral("crash"),
                                QStringLiteral("db_read_ex6"), QStringLiteral("bn=1")});
    Write(planFile, {});
    QCOMPARE(crashed.status, status);
    QVERIFY2(crashed.err.contains(told), qPrintable(crashed.err));
    // The session has seen its library's process end.
    QTRY_VERIFY_WITH_TIMEOUT(live(QStringLiteral("crash")).value(u"hostPid").toInteger() == 0,
                             20000);

    const QString trace = m_files.filePath(QStringLiteral("after.jsonl"));
    const Run next =
        K4Call({QStringLiteral("--session"), QStringLiteral("crash"), QStringLiteral("--trace"),
                trace, QStringLiteral("db_read_ex6"), QStringLiteral("bn=1")});
    // The connection went with the library's process.
    QCOMPARE(next.status, 1);
    QVERIFY2(next.out.contains(QStringLiteral("0x7030")), qPrintable(next.out));
    QVERIFY2(next.err.contains(QStringLiteral("session crash ended (%1); the connections it held "
                                              "are gone")
                                   .arg(kCrash)),
             qPrintable(next.err));
    const QList<QJsonObject> lines = JsonLines(Contents(trace));
    QCOMPARE(lines.value(0).value(u"hostPid").toInteger(), 0);
    QCOMPARE(lines.value(1).value(u"event").toString(), QStringLiteral("restart"));
    QCOMPARE(lines.value(1).value(u"reason").toString(), kCrash);
    QCOMPARE(lines.value(2).value(u"event").toString(), QStringLiteral("call"));
    const qint64 secondHost = live(QStringLiteral("crash")).value(u"hostPid").toInteger();
    QVERIFY(secondHost > 0 && secondHost != firstHost);
    QVERIFY(firstHostProcess.gone());
    end(QStringLiteral("crash"));
}

// A session's process killed leaves its socket and its state behind: the state is told as an
// end without a word, and the next use starts the session anew.
void K4CallSessionTest::aSessionWhoseProcessWasKilledStartsAgain()
{
#if !defined(Q_OS_UNIX)
    QSKIP("a process killed from outside is a Unix test here");
#else
    open(QStringLiteral("killed"), {QStringLiteral("--simulator")});
    const QJsonObject first = live(QStringLiteral("killed"));
    const HeldProcess session(first.value(u"pid").toInteger());
    const HeldProcess host(first.value(u"hostPid").toInteger());
    session.kill();
    QTRY_VERIFY_WITH_TIMEOUT(session.gone(), 20000);
    // Its library host ends when its input closes.
    QTRY_VERIFY_WITH_TIMEOUT(host.gone(), 20000);
    const Run listed = K4Call({QStringLiteral("--sessions")});
    QVERIFY2(listed.out.contains(QStringLiteral("ended without a word")), qPrintable(listed.out));
    open(QStringLiteral("killed"), {QStringLiteral("--simulator")});
    QVERIFY(live(QStringLiteral("killed")).value(u"pid").toInteger() !=
            first.value(u"pid").toInteger());
#endif
}

void K4CallSessionTest::twoK4CallsTakeTurns()
{
    open(QStringLiteral("turns"), {QStringLiteral("--simulator")});
    const QString firstTrace = m_files.filePath(QStringLiteral("a.jsonl"));
    const QString secondTrace = m_files.filePath(QStringLiteral("b.jsonl"));
    const QByteArray line = "db_read_ex6 bn=1 amount=2\n";
    QProcess first;
    first.start(QStringLiteral(K4CALL_PATH),
                {QStringLiteral("--session"), QStringLiteral("turns"), QStringLiteral("--trace"),
                 firstTrace, QStringLiteral("--script"), QStringLiteral("-")});
    QVERIFY(first.waitForStarted());
    first.write(line);
    QString firstOut;
    // The first k4call holds the session once its first line is called.
    QVERIFY(
        AwaitText(first, QProcess::StandardOutput, QStringLiteral("1: db_read_ex6: OK"), firstOut));

    QProcess second;
    second.start(QStringLiteral(K4CALL_PATH),
                 {QStringLiteral("--session"), QStringLiteral("turns"), QStringLiteral("--trace"),
                  secondTrace, QStringLiteral("--script"), QStringLiteral("-")});
    QVERIFY(second.waitForStarted());
    second.write(line + line + line);
    second.closeWriteChannel();
    QString secondErr;
    QVERIFY(AwaitText(
        second, QProcess::StandardError,
        QStringLiteral("waiting for session turns, which k4call %1 holds").arg(first.processId()),
        secondErr));

    // A third gives up when its turn does not come within its --timeout.
    const Run third =
        K4Call({QStringLiteral("--session"), QStringLiteral("turns"), QStringLiteral("--timeout"),
                QStringLiteral("0.2"), QStringLiteral("as_zustand_ex6")});
    QCOMPARE(third.status, 3);
    QVERIFY2(third.err.contains(QStringLiteral("held by another k4call (process %1) for the 0.2 s "
                                               "of --timeout; no call was made")
                                    .arg(first.processId())),
             qPrintable(third.err));

    first.write(line + line);
    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 0);
    // Every call of the first came before every call of the second.
    QStringList firstTimes, secondTimes;
    for (const auto &[trace, times] :
         {std::pair{firstTrace, &firstTimes}, std::pair{secondTrace, &secondTimes}}) {
        for (const QJsonObject &traced : JsonLines(Contents(trace))) {
            if (traced.value(u"event").toString() == u"call")
                *times << traced.value(u"time").toString();
        }
    }
    QCOMPARE(firstTimes.size(), 3);
    QCOMPARE(secondTimes.size(), 3);
    QVERIFY2(firstTimes.last() < secondTimes.first(),
             qPrintable(firstTimes.join(u' ') + QStringLiteral(" / ") + secondTimes.join(u' ')));
}

// A call that hangs in the library keeps the session serving the others: --sessions is answered
// by the session itself (who holds it), a second k4call is told whom it waits for, and it has
// its turn once the call has ended.
void K4CallSessionTest::aSessionAnswersWhileACallWaits()
{
    const QString hosts = m_files.filePath(QStringLiteral("hosts"));
    Write(m_files.filePath(QStringLiteral("plan")),
          "db_read_ex6 hosts " + QFile::encodeName(hosts) + " hang\n");
    m_sessions << QStringLiteral("slow");
    // Its call is the first of the session's library host: the host writes down its process as
    // the call begins.
    QProcess holder;
    holder.start(QStringLiteral(K4CALL_PATH),
                 {QStringLiteral("--library"), kMisbehaving, QStringLiteral("--session"),
                  QStringLiteral("slow"), QStringLiteral("db_read_ex6"), QStringLiteral("bn=1")});
    QVERIFY(holder.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(Contents(hosts).endsWith('\n'), 60000);
    const qint64 host = Contents(hosts).trimmed().toLongLong();
    const HeldProcess hanging(host);
    // A failure below leaves no call hanging.
    auto hung = qScopeGuard([&hanging] { hanging.kill(); });

    // Only the session's own answer knows who holds it; the state file does not.
    const QJsonObject during = live(QStringLiteral("slow"));
    QCOMPARE(during.value(u"heldBy").toInteger(), holder.processId());
    QCOMPARE(during.value(u"hostPid").toInteger(), host);

    QProcess second;
    second.start(QStringLiteral(K4CALL_PATH), {QStringLiteral("--session"), QStringLiteral("slow"),
                                               QStringLiteral("as_zustand_ex6")});
    QVERIFY(second.waitForStarted());
    QString secondErr;
    QVERIFY2(AwaitText(second, QProcess::StandardError,
                       QStringLiteral("waiting for session slow, which k4call %1 holds")
                           .arg(holder.processId()),
                       secondErr),
             qPrintable(secondErr));
    QVERIFY(holder.state() == QProcess::Running);

    hung.dismiss();
    hanging.kill();
    QVERIFY(holder.waitForFinished(60000));
    const QString holderErr = QString::fromUtf8(holder.readAllStandardError());
    QCOMPARE(holder.exitCode(), 3);
    QVERIFY2(holderErr.contains(QStringLiteral("db_read_ex6 did not complete: the library's "
                                               "process ended (%1)")
                                    .arg(kKilled)),
             qPrintable(holderErr));
    // The second's turn comes; its call starts the library again.
    QVERIFY(second.waitForFinished(60000));
    secondErr += QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(secondErr.contains(QStringLiteral("session slow ended (%1)").arg(kKilled)),
             qPrintable(secondErr));
    QVERIFY2(QString::fromUtf8(second.readAllStandardOutput()).contains(u"as_zustand_ex6"),
             qPrintable(secondErr));
    Write(m_files.filePath(QStringLiteral("plan")), {});
    end(QStringLiteral("slow"));
}

// The session holds each k4call's --timeout for its calls: a call that hangs ends its library's
// process, and the next k4call's call starts it again.
void K4CallSessionTest::aCallThatHangsEndsAtItsTimeout()
{
    Write(m_files.filePath(QStringLiteral("plan")), "db_read_ex6 hang\n");
    m_sessions << QStringLiteral("late");
    const Run hung =
        K4Call({QStringLiteral("--library"), kMisbehaving, QStringLiteral("--session"),
                QStringLiteral("late"), QStringLiteral("--timeout"), QStringLiteral("1"),
                QStringLiteral("db_read_ex6"), QStringLiteral("bn=1")});
    Write(m_files.filePath(QStringLiteral("plan")), {});
    QCOMPARE(hung.status, 3);
    QVERIFY2(hung.err.contains(QStringLiteral("db_read_ex6 did not complete: the library's process "
                                              "ended (ended after the 1 s allowed for a call)")),
             qPrintable(hung.err));
    const Run next = K4Call(
        {QStringLiteral("--session"), QStringLiteral("late"), QStringLiteral("as_zustand_ex6")});
    QVERIFY2(next.err.contains(QStringLiteral("session late ended")), qPrintable(next.err));
    QVERIFY2(next.status != 3, qPrintable(next.err));
    QVERIFY(live(QStringLiteral("late")).value(u"hostPid").toInteger() > 0);
    end(QStringLiteral("late"));
}

void K4CallSessionTest::aFolderOpenToOthersIsRefused()
{
#if !defined(Q_OS_UNIX)
    QSKIP("on Windows the pipe's access list keeps a session to its user, not a folder's mode");
#else
    QDir().mkpath(folder());
    const QByteArray path = QFile::encodeName(folder());
    QVERIFY(::chmod(path.constData(), 0755) == 0);
    const Run refused = K4Call(
        {QStringLiteral("--session"), QStringLiteral("open"), QStringLiteral("as_zustand_ex6")});
    QVERIFY(::chmod(path.constData(), 0700) == 0);
    QCOMPARE(refused.status, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("is open to others (mode 0755, not 0700)")),
             qPrintable(refused.err));
#endif
}

void K4CallSessionTest::anotherUserIsRefused()
{
#if !defined(Q_OS_UNIX)
    // Wine runs every program as the one user it has: the pipe's access list is held to the
    // user's alone instead.
    open(QStringLiteral("mine"), {QStringLiteral("--simulator")});
    const QStringList users = k4::session::PipeAccessList(folder(), QStringLiteral("mine"));
    if (users.isEmpty())
        QSKIP("the system tells no access list of a pipe");
    QCOMPARE(users, QStringList{k4::session::OwnUser()});
#else
    if (::geteuid() != 0)
        QSKIP("another user's k4call needs root to be started (CI runs as root); the refusal "
              "of a folder that is not one's own is tested by aFolderOpenToOthersIsRefused");
    open(QStringLiteral("mine"), {QStringLiteral("--simulator")});
    constexpr uid_t kNobody = 65534;

    // Another user's k4call, given the same runtime folder, refuses a folder that is not its own.
    const QByteArray runtime = QFile::encodeName(m_runtime.path());
    QVERIFY(::chmod(runtime.constData(), 0711) == 0);
    QProcess other;
    other.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(kNobody),
                 QStringLiteral("--regid=%1").arg(kNobody), QStringLiteral("--clear-groups"),
                 QStringLiteral(K4CALL_PATH), QStringLiteral("--session"), QStringLiteral("mine"),
                 QStringLiteral("as_zustand_ex6")});
    QVERIFY(other.waitForFinished(60000));
    QVERIFY(::chmod(runtime.constData(), 0700) == 0);
    const QString otherErr = QString::fromUtf8(other.readAllStandardError());
    QCOMPARE(other.exitCode(), 2);
    QVERIFY2(otherErr.contains(QStringLiteral("belongs to user root (0), not to you")),
             qPrintable(otherErr));

    // One that reaches the socket all the same (its files still root's, the process another
    // user's) is refused by the session itself, which asks the system whose process connected.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath =
        QFile::encodeName(QDir(folder()).filePath(QStringLiteral("mine.socket")));
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    std::vector<std::uint8_t> hello;
    k4::session::Encode(k4::session::Hello{}, hello);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0)
            ::_exit(10);
        ::setfsuid(0);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            ::_exit(11);
        // The session may refuse before it reads the hello: then the write finds it gone, and
        // its refusal waits to be read all the same.
        (void)::send(socket, hello.data(), hello.size(), MSG_NOSIGNAL);
        char answer[4096];
        ssize_t got = 0;
        for (ssize_t n; (n = ::read(socket, answer + got, sizeof answer - std::size_t(got))) > 0;)
            got += n;
        const char *expected = "may not call through it";
        const bool refused = got > 5 && answer[4] == char(k4::session::Kind::Refused) &&
                             ::memmem(answer, std::size_t(got), expected, std::strlen(expected));
        ::_exit(refused ? 0 : 13);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);

    // The session still serves its own user.
    const Run mine =
        K4Call({QStringLiteral("--session"), QStringLiteral("mine"), QStringLiteral("db_read_ex6"),
                QStringLiteral("bn=1"), QStringLiteral("amount=2")});
    QCOMPARE(mine.status, 0);
#endif
}

QTEST_GUILESS_MAIN(K4CallSessionTest)

#include "tst_k4call_session.moc"
