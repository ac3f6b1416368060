// The library in its own process, against a library that misbehaves on purpose (its faults
// chosen per call through the fault plan) and against the simulated controller.
#include "CallIndicator.h"
#include "DB_READ_FRM.h"
#include "HostClient.h"
#include "LibraryBinding.h"
#include "LibraryProcesses.h"
#include "ModalCallWait.h"
#include "ProcessEnds.h"
#include "Program.h"
#include "TestBench.h"
#include "TestConnection.h"
#include "TraceLines.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#else
#include <csignal>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// The tool's side of one library host: the client, the indicator it shows, the recording
// presenter and the result reporting.
class HostBench {
public:
    explicit HostBench(const QString &folder)
    {
        events.onHostStarted(
            [this](const k4::LibraryEvents::HostStarted &event) { started.push_back(event); });
        events.onHostEnded(
            [this](const k4::LibraryEvents::HostEnded &event) { ended.push_back(event); });
        auto indicator = std::make_unique<CallIndicator>();
        m_indicator = indicator.get();
        k4::HostClient::Outcome outcome = k4::HostClient::start(
            k4::HostClient::hostBeside(QCoreApplication::applicationDirPath()), {{folder}, false},
            std::move(indicator), &events, 0, std::make_unique<ModalCallWait>());
        client = std::move(outcome.client);
        failure = outcome.failure;
        if (client)
            results.emplace(*client, presenter);
    }

    std::int32_t openConnection() { return OpenTestConnection(*client).code(); }
    Services services() { return {*client, *results, presenter}; }
    CallIndicator &indicator() { return *m_indicator; }

    // Before the client, which tells them.
    k4::LibraryEvents events;
    // The handlers push into these two vectors through the captured this. Declared before client,
    // they are destroyed after it, so an event told while the client shuts down still finds them.
    std::vector<k4::LibraryEvents::HostStarted> started;
    std::vector<k4::LibraryEvents::HostEnded> ended;
    std::unique_ptr<k4::HostClient> client;
    QString failure;
    RecordingPresenter presenter;
    // Built with references to *client and presenter, hence declared after both, so that it is
    // destroyed before either.
    std::optional<k4::ResultReporting> results;

private:
    CallIndicator *m_indicator = nullptr;
};

// Counts the paint events of one widget.
class PaintCounter final : public QObject {
    Q_OBJECT

public:
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    // Returns false for each event, so the widget still gets its paint event: the filter counts
    // and consumes nothing.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Joins title and text as "K4 Test: OK", so one comparison of lists checks the number of boxes,
// their order, titles and texts together.
QStringList BoxTexts(const RecordingPresenter &presenter)
{
    QStringList texts;
    for (const ShownBox &box : presenter.boxes)
        texts << box.title + QStringLiteral(": ") + box.text;
    return texts;
}

// As another program (a task manager, kill -9) ends it.
void KillFromOutside(qint64 processId)
{
#if defined(_WIN32)
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(processId));
    TerminateProcess(process, 1);
    CloseHandle(process);
#else
    ::kill(pid_t(processId), SIGKILL);
#endif
}

// The fields of a call's cause, as its result line in a trace gives them after the reason.
QByteArray CauseFields(const k4::CallResult &result, const QByteArray &entry)
{
    const QByteArray line =
        k4::ResultLine(1, *k4::FindEntry(entry.toStdString()), result, nullptr, {}, 0);
    const qsizetype from = line.indexOf(R"(,"cause":)");
    const qsizetype to = line.indexOf(R"(,"durationMicros")");
    return from < 0 ? QByteArray() : line.mid(from + 1, to - from - 1);
}

// One call of the entry point, with room for what it returns.
k4::CallResult CallOf(k4::CommunicationLibrary &library, const QByteArray &entry)
{
    std::array<std::uint8_t, 1025> buffer{};
    std::int32_t amount = 16, length = 1024, spare = 0;
    if (entry == "db_read_ex6")
        return library.db_read_ex6(1, 2, 0, &amount, &length, buffer.data(), &spare);
    if (entry == "db_write_ex6") {
        length = 16;
        return library.db_write_ex6(1, 2, 0, &amount, &length, buffer.data());
    }
    if (entry == "as_zustand_ex6") {
        std::uint8_t state = 0;
        return library.as_zustand_ex6(&state);
    }
    return OpenTestConnection(library);
}

bool Succeeded(const k4::CallResult &result)
{
    return result.state() == k4::CallResult::State::Returned && result.code() == 0;
}

// The processes that inherited this test's fault plan: hosts and what their libraries started.
QList<qint64> LibraryProcessesLeft()
{
#if defined(_WIN32)
    return {};
#else
    return ProcessesInheriting("K4_FAULT_PLAN=" + qgetenv("K4_FAULT_PLAN"));
#endif
}

#if !defined(_WIN32)
// The host serves on its caller's processor, its serving thread pinned there between calls; a
// thread and a process that the library started during a call hold none of that pin. (On
// Windows the serving thread's ideal processor, which no thread inherits.)
void VerifyOnlyServingThreadPinned(qint64 host, qint64 child)
{
    const auto processors = [](qint64 task) {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        return sched_getaffinity(pid_t(task), sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : -1;
    };
    const int allowed = processors(0);
    if (allowed < 2)
        return; // a single processor: nothing is pinned
    QCOMPARE(processors(host), 1);
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(host))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The serving thread, the lifeline's and the library's.
    QCOMPARE(threads.size(), 3);
    for (const QString &thread : threads) {
        if (thread.toLongLong() != host)
            QCOMPARE(processors(thread.toLongLong()), allowed);
    }
    QCOMPARE(processors(child), allowed);
}
#endif

// The main window while it is on screen. Null means not yet shown, hidden or already closed, which
// lets a caller poll for it.
QWidget *ShownMainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("MainForm") && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

class LibraryHostTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void misbehavingCallEndsThePressInOneBox_data();
    void misbehavingCallEndsThePressInOneBox();
    void indicatorCountsFromTheCallsStart();
    void writeBeforeARecordOrALargeBufferIsMeasured_data();
    void writeBeforeARecordOrALargeBufferIsMeasured();
    void whatTheLibraryStartsHoldsNoPinAndEndsWithItsProcess_data();
    void whatTheLibraryStartsHoldsNoPinAndEndsWithItsProcess();
    void simulatorAnswersAlikeThroughTheHostAndInProcess();
    void libraryThatCannotBeLoadedIsExplainedAsInProcess_data();
    void libraryThatCannotBeLoadedIsExplainedAsInProcess();
    void missingHostIsNamed();
    void hostThatEndsOutsideACallIsToldAtOnce_data();
    void hostThatEndsOutsideACallIsToldAtOnce();
    void startUpCallThatEndsTheHostIsToldInOneBox_data();
    void startUpCallThatEndsTheHostIsToldInOneBox();
    void faultOfACallIsToldAndTheNextCallWorks_data();
    void faultOfACallIsToldAndTheNextCallWorks();
    void writeAfterTheCallReturnedIsToldAfterThatCall_data();
    void writeAfterTheCallReturnedIsToldAfterThatCall();
    void signalWithoutRestartLeavesTheHostWaiting();
    void nothingOfTheLibraryOutlivesTheTool_data();
    void nothingOfTheLibraryOutlivesTheTool();
    void theLibraryEndsByItselfAfterTheTool_data();
    void theLibraryEndsByItselfAfterTheTool();
    void hostOfAnotherBuildIsRefusedNamingBoth_data();
    void hostOfAnotherBuildIsRefusedNamingBoth();

private:
    // Replaces the whole plan; an empty one means that calls run without a fault. A running host
    // follows the change: tests open the connection under an empty plan and write the fault just
    // before the call it is meant for.
    void plan(const QByteArray &faults);

    QTemporaryDir m_folder;
};

void LibraryHostTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Set before the first test runs, so the variables are already in the environment when a host
    // process is started. The path stays the same for the whole run; only the content of the file
    // changes.
    qputenv("K4_FAULT_PLAN", m_folder.filePath(QStringLiteral("plan")).toLocal8Bit());
    qputenv("K4_FAULT_FORWARD", K4_SIMULATOR_PATH);
}

void LibraryHostTest::plan(const QByteArray &faults)
{
    // The file is closed when it goes out of scope at the end of plan(), so the text is written
    // out before the caller makes its next library call.
    QFile file(m_folder.filePath(QStringLiteral("plan")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(faults);
}

void LibraryHostTest::misbehavingCallEndsThePressInOneBox_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("hostEnds");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("endByButton");

    const QStringList gone{"Connections that the library held are gone", "next call starts it"};
    const QString offered = QStringLiteral("beyond the 1024 bytes offered for its buffer");
    QTest::newRow("crash") << QByteArray("db_read_ex6 delay 700 crash")
                           << QStringList{"db_read_ex6 did not complete", kCrash} + gone << true
                           << false << false;
    QTest::newRow("hang, ended by the button")
        << QByteArray("db_read_ex6 hang")
        << QStringList{"db_read_ex6 did not complete", "ended by the operator"} + gone << true
        << false << true;
    QTest::newRow("exit") << QByteArray("db_read_ex6 delay 700 exit 3")
                          << QStringList{"db_read_ex6 did not complete", "(exit status 3)"} + gone
                          << true << false << false;
    QTest::newRow("2 s on every call")
        << QByteArray("* delay 2000") << QStringList{"OK"} << false << true << false;
    for (const char *how : {"memset", "loop"}) {
        QTest::addRow("%s 1 past", how)
            << QByteArray("db_read_ex6 delay 700 ") + how + " 1"
            << QStringList{"db_read_ex6 wrote 1 byte " + offered, "nothing it returned is used"}
            << false << false << false;
        // Past the check pattern into the trapping pages: stopped at the first byte written
        // there. The loop writes forward, so that is the first byte of the trap; the C library's
        // memset may store its far end first (as on Windows), so only the loop's is exact.
        const QString beyond = QString::fromLatin1(how) == QStringLiteral("loop")
                                   ? QStringLiteral("db_read_ex6 went at least 17 bytes ")
                                   : QStringLiteral("db_read_ex6 went at least ");
        for (const char *amount : {"100", "65536"})
            QTest::addRow("%s %s past", how, amount)
                << QByteArray("db_read_ex6 delay 700 ") + how + " " + amount
                << QStringList{beyond, "bytes " + offered, "stopped there", "process has ended"} +
                       gone
                << true << false << false;
    }
    QTest::newRow("the spare byte")
        << QByteArray("db_read_ex6 delay 700 spare")
        << QStringList{"db_read_ex6 wrote 1 byte " + offered} << false << false << false;
    QTest::newRow("4 bytes more through the amount")
        << QByteArray("db_read_ex6 delay 700 scalar 8")
        << QStringList{"db_read_ex6 wrote 4 bytes beyond the 4 bytes offered for its amount",
                       "nothing it returned is used"}
        << false << false << false;
    QTest::newRow("an answer forged into the host's pipe")
        << QByteArray("db_read_ex6 delay 700 forge")
        << QStringList{"db_read_ex6 did not complete", "a protocol fault: it answered call"} + gone
        << true << false << false;

    // Before the buffer: into the check bytes there, measured exactly; beyond them, trapped.
    const QString before = QStringLiteral("before the 1024 bytes offered for its buffer");
    QTest::newRow("16 before") << QByteArray("db_read_ex6 delay 700 before 16")
                               << QStringList{"db_read_ex6 wrote 16 bytes " + before,
                                              "nothing it returned is used"}
                               << false << false << false;
    QTest::newRow("8000 before") << QByteArray("db_read_ex6 delay 700 before 8000")
                                 << QStringList{"db_read_ex6 went at least ", "bytes " + before,
                                                "stopped there", "process has ended"} +
                                        gone
                                 << true << false << false;

    // A signal that no access caused ends the host as a fault does.
#if defined(_WIN32)
    QTest::newRow("access violation raised")
        << QByteArray("db_read_ex6 delay 700 raise SEGV")
        << QStringList{"db_read_ex6 did not complete", kCrash} + gone << true << false << false;
#else
    for (const char *how : {"raise", "kill", "tkill"}) {
        QTest::addRow("SIGSEGV by %s", how)
            << QByteArray("db_read_ex6 delay 700 ") + how + " SEGV"
            << QStringList{"db_read_ex6 did not complete", kCrash} + gone << true << false << false;
        QTest::addRow("SIGBUS by %s", how)
            << QByteArray("db_read_ex6 delay 700 ") + how + " BUS"
            << QStringList{"db_read_ex6 did not complete", "(bus error)"} + gone << true << false
            << false;
    }
    // The CRT of Windows takes a bad descriptor for a fault of its caller.
    QTest::newRow("every descriptor closed")
        << QByteArray("db_read_ex6 delay 700 close")
        << QStringList{"db_read_ex6 did not complete", "the library closed the pipe",
                       "standard streams"} +
               gone
        << true << false << false;
#endif
}

void LibraryHostTest::misbehavingCallEndsThePressInOneBox()
{
    QFETCH(QByteArray, faults);
    QFETCH(QStringList, words);
    QFETCH(bool, hostEnds);
    QFETCH(bool, succeeds);
    QFETCH(bool, endByButton);

    // Starting the host and opening the connection must work, so the fault is written only after
    // the dialog is ready.
    plan({});
    HostBench bench(QStringLiteral(K4_MISBEHAVING_DIR));
    QVERIFY2(bench.client, qPrintable(bench.failure));
    QCOMPARE(bench.openConnection(), 0);
    // A marker for the last result. A failed call must leave 4711 standing, while a successful one
    // replaces it with 0.
    bench.results->store(4711);

    DB_READ_FRM form(bench.services());
    QDialog &window = ShowActive(form);
    auto &block = Control<QLineEdit>(window, "txtblkNr");
    auto &shown = Control<QPlainTextEdit>(window, "txtBuffer");
    auto &read = Control<QPushButton>(window, "cmdDBRead");
    // The 1 typed here is compared again at the end: it shows whether the 9 typed during the wait
    // got through. The amount of 16 gives the number of values that the later, working read must
    // show.
    Operator::Retype(block, QStringLiteral("1"));
    Operator::Retype(Control<QLineEdit>(window, "txtAmount"), QStringLiteral("16"));
    PaintCounter painted(window);

    plan(faults);
    bool indicatorShown = false;
    QString indicatorText;
    int paintsDuringWait = 0;
    // Runs inside the press below, while the call is waiting. The typed 9 and the second click
    // must both be without effect.
    QTimer::singleShot(200, &window, [&] {
        // The operator types and presses again while the call waits.
        Operator::Type(block, QStringLiteral("9"));
        Operator::Click(read);
        // Reset after the input, so that only paints between here and the reading at 650 ms count.
        // update() merely schedules a paint; one arrives only if events are still handled during
        // the wait.
        painted.paints = 0;
        window.update();
    });
    // The readings go into locals and are checked after the press, because a failing QVERIFY
    // inside a lambda would return from the lambda and not from the test.
    QTimer::singleShot(650, &window, [&] {
        paintsDuringWait = painted.paints;
        indicatorShown = bench.indicator().isVisible();
        indicatorText = Control<QLabel>(bench.indicator(), "lblWaiting").text();
        // Clicked after the readings: ending the call also takes the indicator away.
        if (endByButton)
            Operator::Click(Control<QPushButton>(bench.indicator(), "cmdEndLibrary"));
    });
    // Returns when the call has ended or was given up. Both timers above fire within this line, so
    // the captured values are complete below it.
    Operator::Click(read);

    // One box also means that the second click at 200 ms did not start a read of its own.
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(bench.presenter.boxes[0].title, QStringLiteral("K4 Test"));
    for (const QString &word : words)
        QVERIFY2(bench.presenter.boxes[0].text.contains(word),
                 qPrintable(bench.presenter.boxes[0].text + QStringLiteral(" lacks ") + word));
    QVERIFY(indicatorShown);
    QVERIFY2(indicatorText.contains(QStringLiteral("db_read_ex6")), qPrintable(indicatorText));
    QVERIFY(!bench.indicator().isVisible());
    QVERIFY(paintsDuringWait > 0);
    QCOMPARE(block.text(), QStringLiteral("1"));
    // Data appears on success only. That covers the rows where the host survives an overrun: bytes
    // did come back, yet none may be shown.
    QCOMPARE(shown.toPlainText().isEmpty(), !succeeds);
    QCOMPARE(bench.results->lastResult(), succeeds ? 0 : 4711);
    QCOMPARE(bench.client->running(), !hostEnds);

    // The next call works, against a fresh host where the old one ended.
    plan({});
    // Cleared so that the list compared below holds the box of the second press alone.
    bench.presenter.boxes.clear();
    // A fresh host holds no connection, so it must be opened again. Where the host survived, the
    // read has to work on the old connection.
    if (hostEnds)
        QCOMPARE(bench.openConnection(), 0);
    Operator::Click(read);
    QCOMPARE(BoxTexts(bench.presenter), QStringList{QStringLiteral("K4 Test: OK")});
    // The values are separated by spaces, so 16 parts stand for the 16 bytes asked for.
    QCOMPARE(shown.toPlainText().split(u' ', Qt::SkipEmptyParts).size(), 16);
}

// The seconds shown are the call's own: a second after the press it says "1 s", not a second
// after the indicator came up.
void LibraryHostTest::indicatorCountsFromTheCallsStart()
{
    plan({});
    HostBench bench(QStringLiteral(K4_MISBEHAVING_DIR));
    QVERIFY2(bench.client, qPrintable(bench.failure));
    QCOMPARE(bench.openConnection(), 0);
    DB_READ_FRM form(bench.services());
    QDialog &window = ShowActive(form);

    // Longer than the last sample at 2300 ms, so the call is still waiting at all three.
    plan("db_read_ex6 delay 2600");
    QElapsedTimer sinceThePress;
    std::vector<std::pair<qint64, QString>> seen;
    for (const int at : {700, 1300, 2300}) {
        QTimer::singleShot(at, &window, [&] {
            // The time is measured when the timer fires, not taken from the planned 700, 1300 or
            // 2300, so a late timer does not falsify the comparison.
            seen.emplace_back(sinceThePress.elapsed(),
                              Control<QLabel>(bench.indicator(), "lblWaiting").text());
        });
    }
    sinceThePress.start();
    Operator::Click(Control<QPushButton>(window, "cmdDBRead"));

    QCOMPARE(seen.size(), std::size_t(3));
    // The text may lag by up to 250 ms. At 1300 ms the range is 1050 / 1000 = 1 to 1300 / 1000 =
    // 1, so only "1 s" passes. At 1100 ms it would be 0 to 1, and before the first 250 ms the
    // lower bound is held at 0.
    for (const auto &[elapsed, text] : seen) {
        // A tick may come a little late on a busy machine, never early.
        const qint64 atMost = elapsed / 1000, atLeast = std::max<qint64>(0, elapsed - 250) / 1000;
        // Takes the last field but one, between spaces: from a text ending in "1 s" that is "1".
        const QString says = text.section(u' ', -2, -2);
        QVERIFY2(text.endsWith(QStringLiteral(" s")) && says.toLongLong() >= atLeast &&
                     says.toLongLong() <= atMost,
                 qPrintable(QStringLiteral("%1 ms: %2").arg(elapsed).arg(text)));
    }
}

// Unlike the fragments of the first table, words is the complete reason here and is compared as a
// whole.
void LibraryHostTest::writeBeforeARecordOrALargeBufferIsMeasured_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QString>("words");
    QTest::newRow("the connection's record")
        << QByteArray("LoadConnection_ex6 before 16")
        << QStringLiteral("LoadConnection_ex6 wrote 16 bytes before the 9 bytes offered for its "
                          "record; nothing it returned is used.");
    // It fills its pages exactly: the check bytes before it lie on a page of their own.
    QTest::newRow("the diagnostic buffer")
        << QByteArray("read_diag_buf_ex6 before 16")
        << QStringLiteral("read_diag_buf_ex6 wrote 16 bytes before the 8191 bytes offered for its "
                          "buffer; nothing it returned is used.");
}

void LibraryHostTest::writeBeforeARecordOrALargeBufferIsMeasured()
{
    QFETCH(QByteArray, faults);
    QFETCH(QString, words);
    plan({});
    HostBench bench(QStringLiteral(K4_MISBEHAVING_DIR));
    QVERIFY2(bench.client, qPrintable(bench.failure));
    // In the LoadConnection row the opening is itself the faulty call, so the connection must not
    // be opened beforehand.
    if (!faults.startsWith("LoadConnection"))
        QCOMPARE(bench.openConnection(), 0);
    plan(faults);
    k4::CallResult result;
    if (faults.startsWith("LoadConnection")) {
        result = OpenTestConnection(*bench.client);
    } else {
        // The array has one byte more than the 8191 offered. The message must name the offered
        // size, not the size of the array.
        std::array<std::uint8_t, 8192> buffer{};
        std::int32_t count = 0;
        result = bench.client->read_diag_buf_ex6(8191, buffer.data(), &count);
    }
    QCOMPARE(QString::fromStdString(result.reason()), words);
    // The bytes were written to the check area and not to a trapping page, so the host is still
    // there.
    QVERIFY(bench.client->running());
}

namespace {

#if defined(_WIN32)
// A process as the system knows it: its id with the time it was made, since Wine hands an
// ended process's id to the next one soon after.
struct ProcessMark {
    qint64 id = 0;
    quint64 created = 0;
    QString name = {};
};

quint64 CreationOf(HANDLE process)
{
    FILETIME created{}, ended{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user))
        return 0;
    return (quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Whether the process is gone: no longer there, ended, or its id now another process's.
bool ProcessGone(const ProcessMark &mark)
{
    const HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(mark.id));
    if (!process)
        return true;
    const bool ended =
        CreationOf(process) != mark.created || WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Every process below `id`, found by the parents the system keeps for them (also once a
// parent is gone). One made before its supposed parent is an orphan of that id's earlier
// owner, no descendant.
QList<ProcessMark> DescendantsOf(qint64 id)
{
    struct Known {
        qint64 id;
        QString name;
    };
    QMultiHash<qint64, Known> children;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        children.insert(entry.th32ParentProcessID,
                        {entry.th32ProcessID, QString::fromWCharArray(entry.szExeFile)});
    CloseHandle(snapshot);
    const auto creation = [](qint64 process) {
        const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(process));
        const quint64 created = handle ? CreationOf(handle) : 0;
        if (handle)
            CloseHandle(handle);
        return created;
    };
    QList<ProcessMark> found;
    QList<ProcessMark> next{{id, creation(id)}};
    while (!next.isEmpty()) {
        const ProcessMark parent = next.takeFirst();
        for (const Known &child : children.values(parent.id)) {
            const ProcessMark mark{child.id, creation(child.id), child.name};
            if (mark.created != 0 && mark.created >= parent.created) {
                found << mark;
                next << mark;
            }
        }
    }
    return found;
}

// The process the library wrote into `file`: its id, and on Windows the time it was made.
ProcessMark ProcessOfFile(const QString &file)
{
    QFile read(file);
    const QList<QByteArray> words = read.open(QIODevice::ReadOnly)
                                        ? read.readAll().simplified().split(' ')
                                        : QList<QByteArray>();
    return {words.value(0).toLongLong(), words.value(1).toULongLong()};
}

// The ids of those of `marks` that are still there, for a failure's message.
QString Survivors(const QList<ProcessMark> &marks)
{
    QStringList left;
    for (const ProcessMark &mark : marks) {
        if (!ProcessGone(mark))
            left << QStringLiteral("%1 (%2)").arg(mark.id).arg(mark.name);
    }
    return QStringLiteral("still running: ") + left.join(u' ');
}
#else
// Whether the process is gone: no longer there, or only a zombie left for its parent to reap.
bool ProcessGone(qint64 id)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName < 0 || line.mid(afterName + 2, 1) == "Z";
}

qint64 ProcessOfFile(const QString &file)
{
    QFile read(file);
    return read.open(QIODevice::ReadOnly) ? read.readAll().simplified().split(' ')[0].toLongLong()
                                          : 0;
}
#endif

} // namespace

// Each row: how the library starts its process (a child, or a daemon: in a session of its own,
// its parent gone) and how the host ends.
void LibraryHostTest::whatTheLibraryStartsHoldsNoPinAndEndsWithItsProcess_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("fault");
    for (const char *start : {"child", "daemon"}) {
        QTest::addRow("a %s, the library's process crashes", start)
            << QByteArray(start) << QByteArray("crash");
        QTest::addRow("a %s, the library ends its process", start)
            << QByteArray(start) << QByteArray("exit 3");
        QTest::addRow("a %s, the tool ends its run", start) << QByteArray(start) << QByteArray();
    }
}

void LibraryHostTest::whatTheLibraryStartsHoldsNoPinAndEndsWithItsProcess()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, fault);
    const QString childFile = m_folder.filePath(QStringLiteral("child"));
    QFile::remove(childFile);
    plan({});
    HostBench bench(QStringLiteral(K4_MISBEHAVING_DIR));
    QVERIFY2(bench.client, qPrintable(bench.failure));
    // The host's serving thread is pinned to this thread's processor after this answer, so
    // that the next call, which starts a thread too, is made pinned.
    QCOMPARE(bench.openConnection(), 0);
    plan("db_read_ex6 thread " + start + ' ' + childFile.toLocal8Bit() + ' ' + fault);
    std::array<std::uint8_t, 1025> buffer{};
    std::int32_t amount = 16, length = 1024, spare = 0;
    const k4::CallResult result =
        bench.client->db_read_ex6(1, 2, 0, &amount, &length, buffer.data(), &spare);
    QCOMPARE(result.reason().empty(), fault.isEmpty());
    const auto child = ProcessOfFile(childFile);
#if defined(_WIN32)
    QVERIFY(child.id > 0 && child.created > 0);
#else
    QVERIFY(child > 0);
#endif
    if (fault.isEmpty()) {
        QVERIFY(!ProcessGone(child));
#if !defined(_WIN32)
        VerifyOnlyServingThreadPinned(bench.started[0].processId, child);
#endif
        bench.client.reset();
    }
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGone(child), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(LibraryProcessesLeft(), QList<qint64>(), 2000);
}

void LibraryHostTest::simulatorAnswersAlikeThroughTheHostAndInProcess()
{
    HostBench hosted(QStringLiteral(K4_SIMULATOR_DIR));
    QVERIFY2(hosted.client, qPrintable(hosted.failure));
    // Makes sure that the host loaded the simulator itself, since the misbehaving library would
    // make the comparison meaningless.
    QCOMPARE(hosted.client->path(), QStringLiteral(K4_SIMULATOR_PATH));
    k4::LibraryBinding::Outcome local =
        k4::LibraryBinding::load({{QStringLiteral(K4_SIMULATOR_DIR)}, false});
    QVERIFY(local.binding);
    k4::CommunicationLibrary &host = *hosted.client;
    k4::CommunicationLibrary &inProcess = *local.binding;

    // A text, a record and buffers in both directions, scalars by value and behind pointers.
    for (k4::CommunicationLibrary *library : {&host, &inProcess}) {
        // The two libraries live in different processes and share no memory, so each gets the same
        // connection, block and bit before anything is compared.
        QCOMPARE(OpenTestConnection(*library).code(), 0);
        std::array<std::uint8_t, 257> written{};
        // Falling values, from 255 at index 0 to 0 at index 255: each byte value occurs once, so a
        // shifted or swapped byte shows up.
        for (std::size_t i = 0; i < 256; ++i)
            written[i] = std::uint8_t(255 - i);
        std::int32_t amount = 256, length = 256;
        QCOMPARE(library->db_write_ex6(1, 2, 0, &amount, &length, written.data()).code(), 0);
        QCOMPARE(library->mb_setbit_ex6(10, 3, 1).code(), 0);
    }
    const auto readBack = [](k4::CommunicationLibrary &library) {
        std::array<std::uint8_t, 1025> buffer{};
        // Asks for 300 bytes although 256 were written above, so the answer for the remainder is
        // compared as well. amount and length are read after the call, because the library may
        // change both.
        std::int32_t amount = 300, length = 1024, spare = 0;
        const std::int32_t code =
            library.db_read_ex6(1, 2, 0, &amount, &length, buffer.data(), &spare).code();
        std::uint8_t bit = 0;
        const std::int32_t bitCode = library.mb_bittest_ex6(10, 3, &bit).code();
        std::array<std::uint8_t, 257> text{};
        const std::int32_t textCode = library.GetErrorMessage_ex6(-1, 256, text.data()).code();
        // The hex text covers all 1025 bytes, not just those delivered, so a difference behind the
        // data or in the spare byte is found too. The message array has 257 bytes for 256 offered,
        // which leaves a zero at its end.
        return QStringList{QString::number(code),
                           QString::number(amount),
                           QString::number(length),
                           QByteArray(reinterpret_cast<const char *>(buffer.data()), 1025).toHex(),
                           QString::number(bitCode),
                           QString::number(bit),
                           QString::number(textCode),
                           QString::fromLatin1(reinterpret_cast<const char *>(text.data()))};
    };
    QCOMPARE(readBack(host), readBack(inProcess));
    // The two codes are compared with each other, not with 0: what counts is that the host changes
    // nothing.
    QCOMPARE(CloseTestConnection(host).code(), CloseTestConnection(inProcess).code());
    QVERIFY(hosted.presenter.boxes.empty());
}

void LibraryHostTest::libraryThatCannotBeLoadedIsExplainedAsInProcess_data()
{
    QTest::addColumn<bool>("inProcess");
    QTest::newRow("host") << false;
    QTest::newRow("in process") << true;
}

void LibraryHostTest::libraryThatCannotBeLoadedIsExplainedAsInProcess()
{
    QFETCH(bool, inProcess);
    QTemporaryDir empty;
    RecordingPresenter presenter;
    const LibraryChoice choice{{{empty.path()}, false},
                               k4::LibraryKind::Simulated,
                               inProcess ? k4::LibraryPlace::InProcess : k4::LibraryPlace::Host};
    // Run through the whole program, which returns 1 when it has no library to work with. The
    // expected text comes from a search over the same empty folder, so both places must explain it
    // in the same words.
    QCOMPARE(RunK4Test(presenter, choice), 1);
    QCOMPARE(BoxTexts(presenter),
             QStringList{QStringLiteral("K4 Test: ") +
                         (k4::LibrarySearch{{empty.path()}, false}.failureText())});
}

void LibraryHostTest::missingHostIsNamed()
{
    QTemporaryDir empty;
    // Only the host is missing: its path points into an empty folder, while the folder of the
    // library is a valid one.
    const QString host = k4::HostClient::hostBeside(empty.path());
    const k4::HostClient::Outcome outcome =
        k4::HostClient::start(host, {{QStringLiteral(K4_SIMULATOR_DIR)}, false}, nullptr);
    QVERIFY(!outcome.client);
    QVERIFY2(outcome.failure.contains(QDir::toNativeSeparators(host)), qPrintable(outcome.failure));
}

void LibraryHostTest::hostThatEndsOutsideACallIsToldAtOnce_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QString>("how");
    QTest::newRow("a thread of the library crashes 100 ms after its call returned")
        << QByteArray("LoadConnection_ex6 crash-later 100") << kCrash;
    QTest::newRow("the library writes into the record 100 ms after its call returned")
        << QByteArray("LoadConnection_ex6 late 100")
        << QStringLiteral("stopped where the library wrote into memory lent to "
                          "LoadConnection_ex6 after that call had returned; exit status %1")
               .arg(k4::host::kLateWriteExit);
    QTest::newRow("killed from outside") << QByteArray() << kKilled;
}

void LibraryHostTest::hostThatEndsOutsideACallIsToldAtOnce()
{
    QFETCH(QByteArray, faults);
    QFETCH(QString, how);
    // Written before the host starts, because the fault belongs to the opening call. That call
    // succeeds and the crash follows 100 ms later.
    plan(faults);
    HostBench bench(QStringLiteral(K4_MISBEHAVING_DIR));
    QVERIFY2(bench.client, qPrintable(bench.failure));
    QCOMPARE(bench.started.size(), std::size_t(1));
    QVERIFY(!bench.started[0].again);
    QCOMPARE(QFileInfo(bench.started[0].file).absolutePath(),
             QFileInfo(QStringLiteral(K4_MISBEHAVING_DIR)).absoluteFilePath());
    QCOMPARE(bench.openConnection(), 0); // returns before the end
    // The late crash is already under way. Clearing the plan keeps the next opening, in the new
    // host, from crashing as well.
    plan({});
    if (faults.isEmpty())
        KillFromOutside(bench.started[0].processId);

    // Told while nothing is called, once.
    QVERIFY(QTest::qWaitFor([&] { return !bench.ended.empty(); }, 5000));
    // Leaves time for a second report of the same end, which the count below would reveal.
    QTest::qWait(200);
    QCOMPARE(bench.ended.size(), std::size_t(1));
    const k4::LibraryEvents::HostEnded &ended = bench.ended[0];
    QVERIFY(ended.outsideCall);
    QCOMPARE(ended.how, how);
    for (const QString &word : {QStringLiteral("The library's process ended (") + how + u')',
                                QStringLiteral("while no call was waiting for it"),
                                QStringLiteral("Connections that the library held are gone"),
                                QStringLiteral("the next call starts it again")})
        QVERIFY2(ended.text.contains(word),
                 qPrintable(ended.text + QStringLiteral(" lacks ") + word));
    QVERIFY(!bench.client->running());
    QVERIFY(bench.presenter.boxes.empty()); // the front end shows it, not the call

    // The next call starts a new host, and says so; the end is not told again.
    QCOMPARE(bench.openConnection(), 0);
    QCOMPARE(bench.started.size(), std::size_t(2));
    QVERIFY(bench.started[1].again);
    // A different process id shows that a new process is running and not merely a new event for
    // the old one.
    QVERIFY(bench.started[1].processId != bench.started[0].processId);
    QCOMPARE(bench.ended.size(), std::size_t(1));
}

void LibraryHostTest::startUpCallThatEndsTheHostIsToldInOneBox_data()
{
    // when names the moment at which the box must appear, in the words that the presenter's
    // snapshot function returns.
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("when");

    QTest::newRow("the start-up call crashes")
        << QByteArray("GetErrorMessage_ex6 crash")
        << QStringList{"GetErrorMessage_ex6 did not complete", kCrash,
                       "Connections that the library held are gone"}
        << "before the main window";
    QTest::newRow("a thread crashes 100 ms after the start-up call")
        << QByteArray("GetErrorMessage_ex6 crash-later 100")
        << QStringList{"The library's process ended (" + kCrash + ") while no call was waiting",
                       "the next call starts it again"}
        << "with the main window";
}

void LibraryHostTest::startUpCallThatEndsTheHostIsToldInOneBox()
{
    QFETCH(QByteArray, faults);
    QFETCH(QStringList, words);
    QFETCH(QString, when);
    plan(faults);
    RecordingPresenter presenter;
    // Its answer is kept with the box, so the check can tell afterwards whether the main window
    // was already visible when the box came up.
    presenter.snapshot = [] {
        return ShownMainWindow() ? QStringLiteral("with the main window")
                                 : QStringLiteral("before the main window");
    };
    // The operator closes the main window a moment after the first box (or gives up).
    QElapsedTimer waited;
    waited.start();
    qint64 boxAt = -1;
    QTimer closer;
    // RunK4Test runs the program's event loop until the main window is closed, so a timer has to
    // do the closing. It polls, since neither the box nor the window exists yet.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (boxAt < 0 && !presenter.boxes.empty())
            boxAt = waited.elapsed();
        QWidget *window = ShownMainWindow();
        // The 300 ms after the first box let a wrong second one appear and be counted. Without a
        // box the window is closed after 5 seconds, so the test fails on its checks instead of
        // waiting on.
        if (window && ((boxAt >= 0 && waited.elapsed() > boxAt + 300) || waited.elapsed() > 5000))
            window->close();
    });
    closer.start(20);
    const LibraryChoice choice{{{QStringLiteral(K4_MISBEHAVING_DIR)}, false},
                               k4::LibraryKind::Simulated};
    // The end of the host during start-up must not stop the program: it still opens its main
    // window and returns 0 when that is closed.
    QCOMPARE(RunK4Test(presenter, choice), 0);
    plan({});

    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QCOMPARE(presenter.boxes[0].title, QStringLiteral("K4 Test"));
    QCOMPARE(presenter.boxes[0].snapshot, when);
    for (const QString &word : words)
        QVERIFY2(presenter.boxes[0].text.contains(word),
                 qPrintable(presenter.boxes[0].text + QStringLiteral(" lacks ") + word));
}

// Each row: the fault, the call it is planned for, what the reason says, whether the host
// ends with it, and its cause as a trace records it. None passes as a result.
void LibraryHostTest::faultOfACallIsToldAndTheNextCallWorks_data()
{
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("hostEnds");
    QTest::addColumn<QByteArray>("cause");

    const QString unused = QStringLiteral("; nothing it returned is used.");
    QTest::newRow("4 bytes more through the amount")
        << QByteArray("db_read_ex6 scalar 8") << QByteArray("db_read_ex6")
        << QStringList{"db_read_ex6 wrote 4 bytes beyond the 4 bytes offered for its amount" +
                       unused}
        << false
        << QByteArray(R"("cause":"overran","parameter":"amount","side":"beyond","bytes":4,)"
                      R"("offered":4,"trapped":false)");
    // The variable's check bytes end at its next 16 bytes; the trapping memory follows.
    QTest::newRow("200 bytes through the amount")
        << QByteArray("db_read_ex6 scalar 200") << QByteArray("db_read_ex6")
        << QStringList{"db_read_ex6 went at least 13 bytes beyond the 4 bytes offered for its "
                       "amount and was stopped there",
                       "process has ended"}
        << true
        << QByteArray(R"("cause":"overran","parameter":"amount","side":"beyond","bytes":13,)"
                      R"("offered":4,"trapped":true)");
    QTest::newRow("2 bytes through the state")
        << QByteArray("as_zustand_ex6 scalar 2") << QByteArray("as_zustand_ex6")
        << QStringList{"as_zustand_ex6 wrote 1 byte beyond the 1 byte offered for its state" +
                       unused}
        << false
        << QByteArray(R"("cause":"overran","parameter":"state","side":"beyond","bytes":1,)"
                      R"("offered":1,"trapped":false)");
    QTest::newRow("into the input buffer")
        << QByteArray("db_write_ex6 input") << QByteArray("db_write_ex6")
        << QStringList{"db_write_ex6 wrote into its input buffer" + unused} << false
        << QByteArray(R"("cause":"wroteInput","parameter":"buffer")");
    QTest::newRow("into the access point's name")
        << QByteArray("LoadConnection_ex6 input") << QByteArray("LoadConnection_ex6")
        << QStringList{"LoadConnection_ex6 wrote into its input accessPointName" + unused} << false
        << QByteArray(R"("cause":"wroteInput","parameter":"accessPointName")");
    QTest::newRow("an answer forged into the host's pipe")
        << QByteArray("db_read_ex6 forge") << QByteArray("db_read_ex6")
        << QStringList{"db_read_ex6 did not complete", "a protocol fault: it answered call",
                       "(db_read_ex6) while call", "was ended"}
        << true << QByteArray(R"("cause":"protocolFault")");
    QTest::newRow("a line of text into the host's pipe")
        << QByteArray("db_read_ex6 garbage") << QByteArray("db_read_ex6")
        << QStringList{"db_read_ex6 did not complete",
                       "a protocol fault: it sent bytes that begin no message"}
        << true << QByteArray(R"("cause":"protocolFault")");
    QTest::newRow("a crash") << QByteArray("db_read_ex6 crash") << QByteArray("db_read_ex6")
                             << QStringList{"db_read_ex6 did not complete", kCrash} << true
#if defined(_WIN32)
                             << QByteArray(R"("cause":"crashed","exception":3221225477)");
#else
                             << QByteArray(R"("cause":"crashed","signal":11)");
#endif
    QTest::newRow("an exit") << QByteArray("db_read_ex6 exit 3") << QByteArray("db_read_ex6")
                             << QStringList{"db_read_ex6 did not complete", "(exit status 3)"}
                             << true << QByteArray(R"("cause":"exited","status":3)");
}

void LibraryHostTest::faultOfACallIsToldAndTheNextCallWorks()
{
    QFETCH(QByteArray, faults);
    QFETCH(QByteArray, entry);
    QFETCH(QStringList, words);
    QFETCH(bool, hostEnds);
    QFETCH(QByteArray, cause);

    plan({});
    {
        HostBench bench(QStringLiteral(K4_MISBEHAVING_DIR));
        QVERIFY2(bench.client, qPrintable(bench.failure));
        QCOMPARE(bench.openConnection(), 0);
        plan(faults);
        const k4::CallResult result = CallOf(*bench.client, entry);
        QCOMPARE(result.state(), k4::CallResult::State::NotCompleted);
        const QString reason = QString::fromStdString(result.reason());
        for (const QString &word : words)
            QVERIFY2(reason.contains(word), qPrintable(reason + QStringLiteral(" lacks ") + word));
        QCOMPARE(CauseFields(result, entry), cause);
        QCOMPARE(bench.client->running(), !hostEnds);
        QCOMPARE(bench.client->state(),
                 hostEnds ? k4::HostClient::State::Ended : k4::HostClient::State::Ready);
        // A host that ended is told with the same cause.
        QCOMPARE(bench.ended.size(), std::size_t(hostEnds));
        if (hostEnds)
            QVERIFY(bench.ended[0].cause == result.cause());

        plan({});
        QCOMPARE(bench.openConnection(), 0);
        QVERIFY(Succeeded(CallOf(*bench.client, entry)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(LibraryProcessesLeft(), QList<qint64>(), 5000);
}

// Each row: whether the next call is under way when the write comes (it lasts longer than the
// time after which the library writes). Either way the write traps and is told after the call
// whose memory it was.
void LibraryHostTest::writeAfterTheCallReturnedIsToldAfterThatCall_data()
{
    QTest::addColumn<bool>("nextCallWaits");
    QTest::newRow("between calls") << false;
    QTest::newRow("during the next call") << true;
}

void LibraryHostTest::writeAfterTheCallReturnedIsToldAfterThatCall()
{
    QFETCH(bool, nextCallWaits);
    plan({});
    HostBench bench(QStringLiteral(K4_MISBEHAVING_DIR));
    QVERIFY2(bench.client, qPrintable(bench.failure));
    QCOMPARE(bench.openConnection(), 0);
    plan("db_read_ex6 late 30\nas_zustand_ex6 delay 3000");
    QVERIFY(Succeeded(CallOf(*bench.client, "db_read_ex6")));
    const QString how = QStringLiteral("stopped where the library wrote into memory lent to "
                                       "db_read_ex6 after that call had returned");
    if (nextCallWaits) {
        const k4::CallResult result = CallOf(*bench.client, "as_zustand_ex6");
        const QString reason = QString::fromStdString(result.reason());
        QVERIFY2(reason.startsWith(QStringLiteral("as_zustand_ex6 did not complete")) &&
                     reason.contains(how),
                 qPrintable(reason));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return !bench.ended.empty(); }, 5000));
        QVERIFY(bench.ended[0].outsideCall);
        QVERIFY2(bench.ended[0].how.startsWith(how), qPrintable(bench.ended[0].how));
    }
    plan({});
    QCOMPARE(bench.openConnection(), 0);
    QVERIFY(Succeeded(CallOf(*bench.client, "db_read_ex6")));
}

// A signal that interrupts the host's wait for the next call (the library's handler lacks
// SA_RESTART) is no end of the tool's input.
void LibraryHostTest::signalWithoutRestartLeavesTheHostWaiting()
{
#if defined(_WIN32)
    QSKIP("no signals on Windows");
#else
    plan("LoadConnection_ex6 handler");
    HostBench bench(QStringLiteral(K4_MISBEHAVING_DIR));
    QVERIFY2(bench.client, qPrintable(bench.failure));
    QCOMPARE(bench.openConnection(), 0);
    plan({});
    const qint64 host = bench.started[0].processId;
    // Its calling thread asleep: it waits in its read for the next call.
    const auto asleep = [host] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(host));
        const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "S";
    };
    // The signal taken: none waits for the thread any more (or the process is gone).
    const auto pending = [host] {
        QFile status(QStringLiteral("/proc/%1/status").arg(host));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigPnd:"))
                return line.mid(7).trimmed().toULongLong(nullptr, 16) != 0;
        }
        return false;
    };
    for (int signal = 0; signal < 3; ++signal) {
        QTRY_VERIFY_WITH_TIMEOUT(asleep(), 5000);
        // At the calling thread itself: another thread of the library might take it. Taken
        // before the next call is sent, so that the read it interrupts has nothing to read.
        QCOMPARE(::syscall(SYS_tgkill, pid_t(host), pid_t(host), SIGUSR1), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!pending(), 5000);
        const k4::CallResult result = CallOf(*bench.client, "as_zustand_ex6");
        QVERIFY2(Succeeded(result), result.reason().c_str());
    }
    QVERIFY(bench.ended.empty());
    QCOMPARE(bench.started.size(), std::size_t(1));
#endif
}

// Each row: the arguments of k4call and whether its call hangs when it is killed. The library
// blocks SIGTERM and has started a daemon: neither the host nor the daemon outlives k4call.
void LibraryHostTest::nothingOfTheLibraryOutlivesTheTool_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("fault");
    QTest::newRow("killed while its call hangs")
        << QStringList{"db_read_ex6"} << QByteArray("hang");
    QTest::newRow("killed between repeated calls")
        << QStringList{"--every", "600000", "--count", "2", "db_read_ex6"} << QByteArray();
}

void LibraryHostTest::nothingOfTheLibraryOutlivesTheTool()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, fault);
    const QString childFile = m_folder.filePath(QStringLiteral("daemon"));
    QFile::remove(childFile);
    plan("db_read_ex6 block-term daemon " + childFile.toLocal8Bit() + ' ' + fault);
    QProcess k4call;
    k4call.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    k4call.start(QStringLiteral(K4_CALL_PATH),
                 QStringList{"--library", QStringLiteral(K4_MISBEHAVING_PATH)} + arguments);
    QVERIFY(k4call.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(childFile).size() > 0, 10000);
#if defined(_WIN32)
    // No environment of another process to read: the host and the daemon by their parents.
    const QList<ProcessMark> library = DescendantsOf(k4call.processId());
    QVERIFY(library.size() >= 2);
#else
    QVERIFY(LibraryProcessesLeft().size() >= 2); // the host and the daemon
#endif
    k4call.kill();
    QVERIFY(k4call.waitForFinished());
    // The host's own end is given its grace first.
#if defined(_WIN32)
    QTRY_VERIFY2_WITH_TIMEOUT(
        std::all_of(library.begin(), library.end(),
                    [](const ProcessMark &mark) { return ProcessGone(mark); }),
        qPrintable(Survivors(library)), 8000);
#else
    QTRY_COMPARE_WITH_TIMEOUT(LibraryProcessesLeft(), QList<qint64>(), 8000);
#endif
    plan({});
}

// The tool does not wait for its host at its end: the host ends by itself, its library unloaded
// (whose clean-up writes a file) also after the tool was killed, or ended after its grace when
// the clean-up never ends, and what the library started ends too, also when its unload ends the
// host at once. Each row: the fault (FILE the file), whether the tool is killed, what the file
// then holds.
void LibraryHostTest::theLibraryEndsByItselfAfterTheTool_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("killed");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("the tool ends")
        << QByteArray("unload-write FILE") << false << QByteArray("unloaded\n");
    QTest::newRow("the tool is killed")
        << QByteArray("unload-write FILE") << true << QByteArray("unloaded\n");
    QTest::newRow("the clean-up never ends")
        << QByteArray("unload-hang FILE") << false << QByteArray("unloading\n");
    // The daemon writes its id into the file.
    QTest::newRow("the unload ends the host, a daemon started")
        << QByteArray("daemon FILE unload-exit 0") << false << QByteArray();
}

void LibraryHostTest::theLibraryEndsByItselfAfterTheTool()
{
    QFETCH(QByteArray, fault);
    QFETCH(bool, killed);
    QFETCH(QByteArray, written);
    const QString file = m_folder.filePath(QStringLiteral("unload"));
    QFile::remove(file);
    plan("db_read_ex6 " + fault.replace("FILE", file.toLocal8Bit()));
    QProcess k4call;
    k4call.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    k4call.start(QStringLiteral(K4_CALL_PATH),
                 {"--library", QStringLiteral(K4_MISBEHAVING_PATH), "--script", "-"});
    QVERIFY(k4call.waitForStarted());
    // One call made, so that the library is armed; then the tool waits for the next line.
    k4call.write("db_read_ex6\n");
    QVERIFY(k4call.waitForReadyRead(20000));
#if defined(_WIN32)
    const QList<ProcessMark> library = DescendantsOf(k4call.processId());
    QVERIFY(!library.isEmpty());
#else
    QVERIFY(!LibraryProcessesLeft().isEmpty());
#endif
    if (killed)
        k4call.kill();
    else
        k4call.closeWriteChannel();
    QVERIFY(k4call.waitForFinished(20000));
    const auto contents = [&file] {
        QFile unloaded(file);
        return unloaded.open(QIODevice::ReadOnly | QIODevice::Text) ? unloaded.readAll()
                                                                    : QByteArray();
    };
    if (!written.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(contents(), written, 20000);
        // The clean-up that hangs is ended after the grace that the host gives its own end.
#if defined(_WIN32)
    QTRY_VERIFY2_WITH_TIMEOUT(
        std::all_of(library.begin(), library.end(),
                    [](const ProcessMark &mark) { return ProcessGone(mark); }),
        qPrintable(Survivors(library)), 20000);
#else
    QTRY_COMPARE_WITH_TIMEOUT(LibraryProcessesLeft(), QList<qint64>(), 20000);
#endif
    plan({});
}

void LibraryHostTest::hostOfAnotherBuildIsRefusedNamingBoth_data()
{
    QTest::addColumn<QByteArray>("build");
    QTest::addColumn<QString>("speaks");
    const QString ours = QString::fromStdString(k4::host::BuildText(k4::host::kThisBuild));
    QTest::newRow("the first protocol")
        << QByteArray("1") << QStringLiteral("protocol 1 (which names no description)");
    QTest::newRow("the next protocol")
        << QByteArray("protocol")
        << QString::fromStdString(k4::host::BuildText(
               {k4::host::kProtocolVersion + 1, k4::host::kThisBuild.description}));
    QTest::newRow("another description")
        << QByteArray("description")
        << QString::fromStdString(k4::host::BuildText(
               {k4::host::kProtocolVersion, k4::host::kThisBuild.description ^ 0x5C}));
}

void LibraryHostTest::hostOfAnotherBuildIsRefusedNamingBoth()
{
    QFETCH(QByteArray, build);
    QFETCH(QString, speaks);
    qputenv("K4_OTHER_BUILD", build);
    const QString host = QStringLiteral(K4_OTHER_BUILD_HOST);
    const k4::HostClient::Outcome outcome =
        k4::HostClient::start(host, {{QStringLiteral(K4_SIMULATOR_DIR)}, false}, nullptr);
    qunsetenv("K4_OTHER_BUILD");
    QVERIFY(!outcome.client);
    const QString expected =
        QStringLiteral("The library host %1 is of another build of K4 Test: it speaks %2; this "
                       "program speaks %3. Install both from one build.")
            .arg(QDir::toNativeSeparators(host), speaks,
                 QString::fromStdString(k4::host::BuildText(k4::host::kThisBuild)));
    QCOMPARE(outcome.failure, expected);
}

// The two Q_OBJECT classes are defined in this .cpp, so the generated moc code is included after
// them.
QTEST_MAIN(LibraryHostTest)
#include "tst_library_host.moc"
