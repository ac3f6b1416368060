/*
 * Drives the monitor window the way an operator does, by typing, clicking, choosing and dragging
 * in its named controls, and then checks tables, plots, message boxes and written files. Most
 * tests build a MonitorBench, which starts a library with a session trace, shows the window on it,
 * records the boxes and answers file questions from a queue. Behind the window stands a scripted
 * fake, a slowed library, a changed one or a misbehaving one in a host process, and recorded trace
 * text gives the tables known contents. A test queues a file name before the click that asks for
 * it. Work that the window does in slices or in another process is awaited with QTRY macros before
 * its result is compared.
 */
#include "CallTable.h"
#include "DurationHistogram.h"
#include "DurationPlot.h"
#include "MonitorWindow.h"
#include "StatisticsPass.h"
#include "TrendPlot.h"
#include "WatchTable.h"

#include "CallIndicator.h"
#include "HostClient.h"
#include "ModalCallWait.h"
#include "MonitorLibrary.h"
#include "NativeLibrary.h"
#include "ProcessEnds.h"
#include "TestBench.h"
#include "TraceLines.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <functional>
#include <map>
#include <numeric>

namespace {

// The file names that the window asks for, answered in order in place of the platform's file
// dialog.
struct FileAnswers {
    // Taken from the front, one per question, so a test appends a name before the click that asks
    // for it. With none left the answer is an empty name.
    QStringList names;
    // Grows by one with each question, also when no name was left to answer it.
    QStringList captions;
};

// The start of a library that the test made, as the monitor starts its own.
k4::LibraryStartOptions Around(k4::CommunicationLibrary &library)
{
    // Only the address is handed over, so the caller's library has to outlive the window built on
    // it. The tests declare the library before the bench, and C++ then destroys it after the
    // bench.
    k4::LibraryStartOptions options;
    options.given = &library;
    return options;
}

// The window on a library started as k4monitor starts it, with its own session trace in a fresh
// folder.
struct MonitorBench {
    // Goes through the constructor below, so a given library and one started from options get the
    // same session trace, file chooser and shown window.
    explicit MonitorBench(k4::CommunicationLibrary &library)
        : MonitorBench(Around(library))
    {
    }
    // The options are taken by value and moved on, because Start() writes the trace's path into
    // its own copy.
    explicit MonitorBench(k4::LibraryStartOptions options)
        : started(Start(std::move(options)))
        , window(started, presenter)
    {
        // The lambda keeps the address of this bench, so a bench must stay where it was
        // constructed. The second argument is ignored: questions for opening and for saving draw
        // from the same queue.
        window.setFileChooser([this](const QString &caption, bool) {
            files.captions.append(caption);
            return files.names.isEmpty() ? QString() : files.names.takeFirst();
        });
        window.show();
        // Mouse clicks and painting need a window that is on the screen. A failed check here marks
        // the test as failed and leaves the constructor only; the test function itself runs on.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Writes the trace into the folder and opens it by the window's button.
    void openTrace(const QByteArray &lines);

    // Finds a control by type and name; a control renamed in the window has to be renamed in the
    // tests that ask for it.
    template <typename T> T &control(const char *name) { return Control<T>(window, name); }
    // Built from the folder on every use, so tests that read the trace back get the same path that
    // Start() gave to the library.
    QString sessionTrace() const { return folder.filePath(QStringLiteral("session.jsonl")); }

    // The order of these members matters, as C++ initialises them from top to bottom: Start() uses
    // the folder and the presenter, and the window takes the started library and the presenter.
    // With `started` moved above either of the first two, Start() would use an object not yet
    // constructed. Destruction runs the other way, so the window goes before the library it shows.
    QTemporaryDir folder;
    RecordingPresenter presenter;
    FileAnswers files;
    k4::StartedLibrary started;
    MonitorWindow window;

private:
    // Runs from the initialiser list, before the window exists, and may therefore touch only the
    // folder and the presenter.
    k4::StartedLibrary Start(k4::LibraryStartOptions options)
    {
        // Replaces whatever trace file the options named. A test of an unusual trace path
        // therefore calls StartMonitorLibrary itself and builds no bench.
        options.traceFile = sessionTrace();
        k4::StartedLibrary library = StartMonitorLibrary(presenter, std::move(options));
        // qFatal ends the whole test program. QVERIFY cannot stand here, since it returns without
        // a value and this function has to return a library.
        if (!library)
            qFatal("the monitor's library did not start: %s", qPrintable(library.failure));
        return library;
    }
};

// A cell without data for the role gives an empty string, so a comparison with an empty string
// also holds for a cell that has no value at all.
QString Cell(QAbstractItemModel &model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role).toString();
}

// Any valid background counts, whatever its colour; a cell that is not highlighted has to return
// an invalid variant for this role.
bool Highlighted(QAbstractItemModel &model, int row, int column)
{
    return model.data(model.index(row, column), Qt::BackgroundRole).isValid();
}

// Replaces an existing file. The QFile closes when the function returns, so the bytes are handed
// to the system before the caller lets the window or another process open the path.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write ends the program as well, because a test on half a trace would fail later in a
    // place that says nothing of the cause.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file that cannot be opened reads as empty, so this does not tell an absent file from an empty
// one; tests that care ask QFile::exists.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// k4call's session against the simulated controller, traced into `trace`: its exit status.
int RecordSession(const QString &trace)
{
    // Every way of not ending normally gives -1: no start, no end within the wait, or a crash.
    // Callers need only compare with 0.
    QProcess k4call;
    k4call.start(QStringLiteral(K4CALL_PATH),
                 {QStringLiteral("--library"), QStringLiteral(K4_SIMULATOR_PATH),
                  QStringLiteral("--trace"), trace, QStringLiteral("--script"),
                  QStringLiteral("-")});
    if (!k4call.waitForStarted())
        return -1;
    // These become seq 1 to 4 and rows 0 to 3 of the table, an order the replay tests rely on: the
    // write is row 1, the read row 2, the bit test row 3. Changing a line here changes the rows,
    // sequence numbers and line numbers that those tests expect.
    k4call.write("LoadConnection_ex6 connectionNumber=1\n"
                 "db_write_ex6 blockNumber=2 amount=4\n"
                 "db_read_ex6 blockNumber=2 amount=4\n"
                 "mb_bittest_ex6 mbn=3 bn=2\n");
    // The script is read from standard input, so its end has to be signalled. With the channel
    // left open k4call would wait for more lines and waitForFinished would run into its time
    // limit.
    k4call.closeWriteChannel();
    // The exit code means something only after a normal exit, which is why the exit status is
    // asked first.
    return k4call.waitForFinished() && k4call.exitStatus() == QProcess::NormalExit
               ? k4call.exitCode()
               : -1;
}

// Plans these faults for the misbehaving library, which forwards every other call to the
// simulated controller (K4_FAULT_PLAN stays set for its calls); its search.
k4::LibrarySearch PlanFaults(const QTemporaryDir &folder, const QByteArray &faults)
{
    // The plan lies in the caller's folder, so that folder has to live as long as a library may
    // still read the plan.
    const QString plan = folder.filePath(QStringLiteral("plan"));
    WriteFile(plan, faults);
    // A child process inherits the environment it is started with, so these have to be set before
    // the host starts. They hold for the whole test program: a test that plans faults removes
    // K4_FAULT_PLAN again, or hosts started later would get the same faults.
    qputenv("K4_FAULT_PLAN", QFile::encodeName(plan));
    qputenv("K4_FAULT_FORWARD", K4_SIMULATOR_PATH);
    return {{QStringLiteral(K4_MISBEHAVING_DIR)}, false};
}

// The misbehaving library in its host, with these faults.
k4::HostClient::Outcome MisbehavingHost(const QTemporaryDir &folder, const QByteArray &faults)
{
    // PlanFaults is evaluated as an argument, so the environment is complete before start()
    // begins. Callers check the outcome's client before they use it and show its failure text when
    // there is none.
    return k4::HostClient::start(k4::HostClient::hostBeside(QCoreApplication::applicationDirPath()),
                                 PlanFaults(folder, faults), std::make_unique<CallIndicator>(),
                                 nullptr, 0, std::make_unique<ModalCallWait>());
}

void MonitorBench::openTrace(const QByteArray &lines)
{
    // The same name each time: a second trace opened in one bench overwrites the first.
    const QString trace = folder.filePath(QStringLiteral("recorded.jsonl"));
    WriteFile(trace, lines);
    // Queued before the click, because the window asks for the name while it handles the click.
    files.names.append(trace);
    Operator::Click(control<QPushButton>("btnOpenTrace"));
}

// A trace of four calls: one that succeeded, two that failed, one that did not complete.
const QByteArray kTrace =
    "{\"seq\":1,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000001Z\",\"entry\":\"db_read_"
    "ex6\",\"inputs\":{\"amount\":2,\"blockNumber\":1,\"bufferLength\":4,\"dataTypeCode\":2,"
    "\"spare\":0,\"startNumber\":0}}\n"
    "{\"seq\":1,\"event\":\"result\",\"entry\":\"db_read_ex6\",\"code\":0,\"outputs\":{\"amount\":"
    "2,\"buffer\":\"41420a00\",\"bufferLength\":4,\"spare\":0},\"durationMicros\":10}\n"
    "{\"seq\":2,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000002Z\",\"entry\":\"mb_bittest_"
    "ex6\",\"inputs\":{\"bitNumber\":1,\"markerByteNumber\":3,\"value\":0}}\n"
    "{\"seq\":2,\"event\":\"result\",\"entry\":\"mb_bittest_ex6\",\"code\":28720,\"outputs\":{"
    "\"value\":0},\"durationMicros\":20}\n"
    "{\"seq\":3,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000003Z\",\"entry\":\"db_read_"
    "ex6\",\"inputs\":{\"amount\":2,\"blockNumber\":7,\"bufferLength\":4,\"dataTypeCode\":2,"
    "\"spare\":0,\"startNumber\":0}}\n"
    "{\"seq\":3,\"event\":\"result\",\"entry\":\"db_read_ex6\",\"code\":-1,\"outputs\":{\"amount\":"
    "0,\"buffer\":\"00000000\",\"bufferLength\":4,\"spare\":0},\"durationMicros\":30}\n"
    "{\"seq\":4,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000004Z\",\"entry\":\"as_zustand_"
    "ex6\",\"inputs\":{\"state\":0}}\n";

// A library slow enough that a replay takes many slices: each call forwarded a millisecond
// late.
class SlowLibrary final : public k4::ForwardingLibrary {
public:
    using k4::ForwardingLibrary::ForwardingLibrary;
    // The sleep blocks the calling thread for at least a millisecond, so 2000 calls take two
    // seconds or more. That leaves time to see a replay under way and to stop it in the middle.
    k4::CallResult call(k4::Entry entry, k4::Arguments arguments) override
    {
        QThread::msleep(1);
        return k4::ForwardingLibrary::call(entry, arguments);
    }
};

// A trace of so many bit tests, of marker byte `seq`; the odd ones recorded the bit set, which
// a library that writes nothing back does not give again.
QByteArray BitTests(int calls)
{
    // Two lines a call, numbered from 1. Since the marker byte equals the sequence number, the
    // arguments of a replayed call tell which line of the trace it came from. Three calls record
    // the values 1, 0, 1.
    QByteArray lines;
    for (int seq = 1; seq <= calls; ++seq) {
        const QByteArray n = QByteArray::number(seq);
        lines += "{\"seq\":" + n +
                 ",\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000001Z\",\"entry\":\"mb_"
                 "bittest_ex6\",\"inputs\":{\"bitNumber\":1,\"markerByteNumber\":" +
                 n + ",\"value\":0}}\n{\"seq\":" + n +
                 ",\"event\":\"result\",\"entry\":\"mb_bittest_ex6\",\"code\":0,\"outputs\":{"
                 "\"value\":" +
                 QByteArray::number(seq % 2) + "},\"durationMicros\":20}\n";
    }
    return lines;
}

// A trace too long to filter or export within one slice: the calls of kTrace again and again,
// renumbered.
QByteArray ManyCalls(int repeats)
{
    // Trimming removes the last line end; without that the split would give an empty eighth
    // element, and each repeat would add an empty line to the trace.
    const QList<QByteArray> pattern = kTrace.trimmed().split('\n');
    QByteArray lines;
    // Counts on across the repeats: call i of kTrace (1 to 4) in repeat r (from 0) gets the number
    // 4r + i. The filter test computes its expected sequence numbers from this.
    int seq = 0;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (const QByteArray &line : pattern) {
            // Only a call line moves the number on, so a result line keeps the number of the call
            // before it and the two still belong together.
            if (line.contains("\"event\":\"call\""))
                ++seq;
            QByteArray renumbered = line;
            // The text before the number, {"seq":, is 7 characters long, so the old number runs
            // from index 7 to the first comma. In the second repeat the line that starts with
            // {"seq":3, has its comma at index 8, which gives "3", and "seq":3 becomes "seq":7. A
            // line of kTrace that did not begin with its seq would break this.
            renumbered.replace(QByteArray("\"seq\":") + line.mid(7, line.indexOf(',') - 7),
                               "\"seq\":" + QByteArray::number(seq));
            lines += renumbered + '\n';
        }
    }
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test. The class has no data members, so tests share nothing
// through it; what they do share is the process, with its environment variables and its clipboard.
class MonitorWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aWatchRowRefreshesHighlightsAChangeAndCountsAFailure();
    void aCallThatIsNoReadIsRefusedWithoutACall();
    void eachCallOfAWatchRowIsTheCallAsGiven();
    void watchRowsAreSavedAndLoaded();
    void filtersAndTheCsvExportGiveTheExpectedRows();
    void theCsvExportHoldsEveryValueWholeAndSaysWhereItWent();
    void theDetailPaneShowsTheCallWhole();
    void theDurationPlotHasTicksUnitsALegendAndZooms();
    void aWatchRowsTrendShowsTheValuesItRead();
    void followingPicksUpLinesThatAnotherProcessAppends();
    void aReplayMarksTheCallsOfAChangedLibrary();
    void aReplayedCallThatDoesNotCompleteEndsTheReplayWithABox();
    // Not a test of its own: Qt Test calls it to fill the rows for the slot of the same name
    // without _data, which then runs once for each row.
    void aFaultDuringAWatchGivesOneBoxAndStopsTheWatch_data();
    void aFaultDuringAWatchGivesOneBoxAndStopsTheWatch();
    void theSessionTraceHasItsRunAndRestartLinesAndReplays();
    void aSessionTraceThatCannotBeOpenedIsOneBoxAndNoLibrary();
    void aSessionTraceThatCannotBeWrittenIsToldOnceAndTheWatchGoesOn();
    void aLongReplayShowsItsProgressAndStopsWhereTheOperatorStopsIt();
    void aFilterBeingAppliedIsReplacedByTheNext();
    void aStoppedExportLeavesNoFileAndAFinishedOneIsWhole();
    void aTraceCutShortIsShownUpToItsLastLineAndADeviceIsRefused();
};

// Three scripted answers are taken by three starts of the watch: a first value, the same with one
// byte changed, and a failure. The interval is so long that each start contributes exactly its
// immediate first call.
void MonitorWindowTest::aWatchRowRefreshesHighlightsAChangeAndCountsAFailure()
{
    FakeLibrary library;
    // Answers are used up in this order. The second differs from the first in the third byte only,
    // 3 to 9; the third is an error code with no bytes.
    library.script("db_read_ex6",
                   {ScriptedAnswer(0, {1, 2, 3, 4}, 4), ScriptedAnswer(0, {1, 2, 9, 4}, 4),
                    ScriptedAnswer(0x7054, {}, 0)});
    // The window asks the library for the failure's text by a call of its own, which the table of
    // calls shows further down.
    library.script("GetErrorMessage_ex6",
                   {ScriptedAnswer(0, LibraryText("Baustein nicht vorhanden"))});
    MonitorBench bench(library);
    Operator::Type(bench.control<QLineEdit>("txtCall"),
                   QStringLiteral("db_read_ex6 bn=1 amount=4"));
    // In milliseconds, so the next call would come after 100 seconds, far beyond the waits in this
    // test. A short interval would use up the scripted answers before the checks between them.
    Operator::Retype(bench.control<QLineEdit>("txtInterval"), QStringLiteral("100000"));
    Operator::Click(bench.control<QPushButton>("btnAdd"));
    WatchTable &watch = bench.window.watch();
    QCOMPARE(watch.rowCount(), 1);
    QCOMPARE(Cell(watch, 0, WatchTable::Call), QStringLiteral("db_read_ex6 bn=1 amount=4"));
    // Adding a row only lists it; the library is not called before the watch starts.
    QVERIFY(library.calls.empty());

    // Each start makes the row's first call at once.
    auto &start = bench.control<QPushButton>("btnStart");
    auto &stop = bench.control<QPushButton>("btnStop");
    Operator::Click(start);
    QTRY_COMPARE(Cell(watch, 0, WatchTable::Calls), QStringLiteral("1"));
    QCOMPARE(Cell(watch, 0, WatchTable::Hex), QStringLiteral("01020304"));
    QCOMPARE(Cell(watch, 0, WatchTable::Code), QStringLiteral("0 OK"));
    // A first value has no earlier one to differ from, so it is not a change.
    QVERIFY(!Highlighted(watch, 0, WatchTable::Value));
    const RecordedCall &call = library.calls.front();
    QCOMPARE(call.entryPoint, std::string("db_read_ex6"));
    // The values stand in the order of the entry point's arguments, not in the order typed; `bn`
    // in the typed call has filled blockNumber.
    QCOMPARE(call.values[0], 1); // blockNumber
    QCOMPARE(call.values[3], 4); // amount
    Operator::Click(stop);

    Operator::Click(start);
    // The count goes on over a stop and a start, and so does the value kept for comparison:
    // otherwise this read would count as a first one and show no change.
    QTRY_COMPARE(Cell(watch, 0, WatchTable::Calls), QStringLiteral("2"));
    QCOMPARE(Cell(watch, 0, WatchTable::Hex), QStringLiteral("01020904"));
    QVERIFY(Highlighted(watch, 0, WatchTable::Value));
    QVERIFY(Highlighted(watch, 0, WatchTable::Hex));
    // The highlight wears off by itself, without a further read. Three times its length leaves
    // room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!Highlighted(watch, 0, WatchTable::Value),
                             WatchTable::kHighlightMillis * 3);
    Operator::Click(stop);

    Operator::Click(start);
    QTRY_COMPARE(Cell(watch, 0, WatchTable::Calls), QStringLiteral("3"));
    // The failed call counts among the calls and among the failures, and its code cell carries the
    // text that the lookup returned.
    QCOMPARE(Cell(watch, 0, WatchTable::Failures), QStringLiteral("1"));
    QCOMPARE(Cell(watch, 0, WatchTable::Code), QStringLiteral("0x7054 Baustein nicht vorhanden"));
    // The value read last stays; a failure shows no box, and the watch goes on.
    QCOMPARE(Cell(watch, 0, WatchTable::Hex), QStringLiteral("01020904"));
    QVERIFY(bench.presenter.boxes.empty());
    QVERIFY(watch.running());
    Operator::Click(stop);
    QVERIFY(!watch.running());

    // The watch's own calls are in the table of calls, the failure's text lookup among them.
    auto &table = bench.control<QTableView>("tblCalls");
    // Three reads and one lookup make four rows. The count is awaited, as the calls need not be in
    // the table at the moment the watch shows them.
    QTRY_COMPARE(table.model()->rowCount(), 4);
    QCOMPARE(Cell(*table.model(), 3, CallTable::EntryPoint), QStringLiteral("GetErrorMessage_ex6"));
    // The failed read is row 2 and its text came with the later call in row 3, so the table has
    // joined a later answer to an earlier row.
    QCOMPARE(Cell(*table.model(), 2, CallTable::Code),
             QStringLiteral("0x7054 Baustein nicht vorhanden"));
}

// The scripted reads leave 2 and then 1 in the amount. Were the row to hand the same argument
// memory in again, the second call would ask for 2 bytes and the third for 1. Three calls are made
// so that the one after each smaller amount is checked.
void MonitorWindowTest::eachCallOfAWatchRowIsTheCallAsGiven()
{
    // The library leaves a smaller amount behind its pointer each time.
    FakeLibrary library;
    library.script("db_read_ex6", {ScriptedAnswer(0, {1, 2}, 2), ScriptedAnswer(0, {1}, 1)});
    MonitorBench bench(library);
    QString error;
    WatchTable &watch = bench.window.watch();
    // Adds the row directly, without the text fields; when a row is refused, `error` holds the
    // reason.
    QVERIFY2(watch.addRow(QStringLiteral("db_read_ex6 bn=1 amount=4"), 100000, error),
             qPrintable(error));
    for (const char *calls : {"1", "2", "3"}) {
        watch.start();
        QTRY_COMPARE(Cell(watch, 0, WatchTable::Calls), QString::fromLatin1(calls));
        watch.stop();
    }
    // Only the reads are counted, so a call of another entry point beside them would not disturb
    // the indices.
    const std::vector<RecordedCall> reads = library.callsOf("db_read_ex6");
    QCOMPARE(reads.size(), std::size_t(3));
    for (const RecordedCall &call : reads) {
        QCOMPARE(call.values[3], 4);    // amount
        // The typed call names no bufferLength, so this value comes from the row itself, and it
        // too has to be the same for every call.
        QCOMPARE(call.values[4], 1024); // bufferLength
    }
}

// Two refusals, one for the entry point and one for the interval. Each shows its box, adds no row
// and never reaches the library.
void MonitorWindowTest::aCallThatIsNoReadIsRefusedWithoutACall()
{
    FakeLibrary library;
    MonitorBench bench(library);
    Operator::Type(bench.control<QLineEdit>("txtCall"), QStringLiteral("db_write_ex6 bn=1"));
    Operator::Click(bench.control<QPushButton>("btnAdd"));
    // Comparing the whole list also proves that there was exactly one box.
    QCOMPARE(bench.presenter.texts(),
             QStringList{QStringLiteral("db_write_ex6 is no read: a watch row reads with "
                                        "db_read_ex6, field_read_ex6, mb_bittest_ex6 or "
                                        "as_zustand_ex6")});
    Operator::Retype(bench.control<QLineEdit>("txtCall"), QStringLiteral("mb_bittest_ex6 bn=1"));
    // Hexadecimal is refused for the interval. The call typed above is a valid read, so the
    // interval alone causes this second box.
    Operator::Retype(bench.control<QLineEdit>("txtInterval"), QStringLiteral("0x10"));
    Operator::Click(bench.control<QPushButton>("btnAdd"));
    QCOMPARE(bench.presenter.texts().last(), QStringLiteral("value not correct"));
    QCOMPARE(bench.window.watch().rowCount(), 0);
    QVERIFY(library.calls.empty());
}

// Rows saved from one window are loaded into a second one, and then a file with one good and one
// bad row is tried. The second window has a folder of its own, but the saved file stays in the
// first one's, which lives until the end of the test.
void MonitorWindowTest::watchRowsAreSavedAndLoaded()
{
    FakeLibrary library;
    MonitorBench bench(library);
    const QString rows = bench.folder.filePath(QStringLiteral("rows.json"));
    for (const char *call : {"as_zustand_ex6", "field_read_ex6 fieldTypeCode=109 amount=2"}) {
        Operator::Retype(bench.control<QLineEdit>("txtCall"), QString::fromLatin1(call));
        Operator::Retype(bench.control<QLineEdit>("txtInterval"), QStringLiteral("250"));
        Operator::Click(bench.control<QPushButton>("btnAdd"));
    }
    // One name answers the save; the second window has its own queue and is given the path again
    // before it loads.
    bench.files.names.append(rows);
    Operator::Click(bench.control<QPushButton>("btnSave"));
    QCOMPARE(QJsonDocument::fromJson(ReadFile(rows)).object().value("rows").toArray().size(), 2);

    MonitorBench other(library);
    other.files.names.append(rows);
    Operator::Click(other.control<QPushButton>("btnLoad"));
    QCOMPARE(other.window.watch().rowCount(), 2);
    // The second row in its place shows that the order of the rows and the arguments as typed
    // survive the file.
    QCOMPARE(Cell(other.window.watch(), 1, WatchTable::Call),
             QStringLiteral("field_read_ex6 fieldTypeCode=109 amount=2"));
    QCOMPARE(Cell(other.window.watch(), 1, WatchTable::Interval), QStringLiteral("250"));

    // A file with a bad row loads nothing and names the row.
    WriteFile(
        rows,
        R"({"rows":[{"call":"as_zustand_ex6","intervalMillis":5},{"call":"db_write_ex6","intervalMillis":5}]})");
    // The first load took its name off the queue, so the path has to be queued again.
    other.files.names.append(rows);
    Operator::Click(other.control<QPushButton>("btnLoad"));
    // The count stays at 2: the rows already there are kept, and the valid first row of the file
    // is not added. Loading takes all rows or none.
    QCOMPARE(other.window.watch().rowCount(), 2);
    // The message counts rows from 1, so the bad entry at index 1 of the array is row 2.
    QVERIFY(
        other.presenter.texts().last().contains(QStringLiteral("row 2: db_write_ex6 is no read")));
    QVERIFY(library.calls.empty());
}

// The filters work together on the four calls of kTrace. The entry point db_read_ex6 leaves seq 1
// and 3, failed calls only then leaves seq 3, and every entry point again gives 2, 3 and 4. The
// text filter comes on top of these, and the export and the statistics are checked while filters
// are on.
void MonitorWindowTest::filtersAndTheCsvExportGiveTheExpectedRows()
{
    FakeLibrary library;
    MonitorBench bench(library);
    bench.openTrace(kTrace);
    QAbstractItemModel &table = *bench.control<QTableView>("tblCalls").model();
    QCOMPARE(table.rowCount(), 4);
    // The trace records the code in decimal: 28720 is 0x7030. No lookup of its text was recorded,
    // so the cell says just "failed".
    QCOMPARE(Cell(table, 1, CallTable::Code), QStringLiteral("0x7030 failed"));
    QCOMPARE(Cell(table, 3, CallTable::Code), QStringLiteral("no result (did not return)"));

    Operator::Choose(bench.control<QComboBox>("cmbEntry"), QStringLiteral("db_read_ex6"));
    QCOMPARE(table.rowCount(), 2);
    Operator::Click(bench.control<QCheckBox>("chkFailed"));
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(Cell(table, 0, CallTable::Sequence), QStringLiteral("3"));
    Operator::Choose(bench.control<QComboBox>("cmbEntry"), QStringLiteral("every entry point"));
    // The call that did not return counts as failed here: seq 2, 3 and 4 remain.
    QCOMPARE(table.rowCount(), 3);
    Operator::Click(bench.control<QCheckBox>("chkFailed"));
    auto &text = bench.control<QLineEdit>("txtFilter");
    // Typed in capitals on purpose, as the filter ignores case; the recorded name is blockNumber.
    Operator::Type(text, QStringLiteral("BLOCKNUMBER=7"));
    QCOMPARE(table.rowCount(), 4); // applied at Enter only
    QTest::keyClick(&text, Qt::Key_Return);
    QCOMPARE(table.rowCount(), 1);
    Operator::Clear(text);
    // The date is part of each call's time, so the text filter looks at that column too and keeps
    // all four calls.
    Operator::Type(text, QStringLiteral("2026-12-22"));
    QTest::keyClick(&text, Qt::Key_Return);
    QCOMPARE(table.rowCount(), 4);

    // Leaves seq 2, 3 and 4 for the export, which writes the rows shown and not the whole trace.
    Operator::Click(bench.control<QCheckBox>("chkFailed"));
    const QString csv = bench.folder.filePath(QStringLiteral("calls.csv"));
    bench.files.names.append(csv);
    Operator::Click(bench.control<QPushButton>("btnExport"));
    // Read straight after the click: three rows are few enough for the export to be finished when
    // the click returns. Splitting at the line feed leaves the carriage return at the end of each
    // piece, which is why the expected lines end in \r.
    const QList<QByteArray> lines = ReadFile(csv).split('\n');
    QCOMPARE(lines.size(), 5); // the header, three rows, and the end of the last line
    // The columns of the three entry points exported, in the description's order; the call
    // without a result has no outputs.
    QCOMPARE(lines[0], QByteArray("seq,time,entry point,code,duration µs,replay: differs,"
                                  "inputs.blockNumber,inputs.dataTypeCode,inputs.startNumber,"
                                  "inputs.amount,inputs.bufferLength,inputs.spare,inputs.state,"
                                  "inputs.markerByteNumber,inputs.bitNumber,inputs.value,"
                                  "outputs.amount,outputs.bufferLength,outputs.buffer,"
                                  "outputs.spare,outputs.value\r"));
    // After the duration 20 come nine commas: an empty replay cell, six empty inputs of
    // db_read_ex6 and the empty state stand before the bit test's own 3, 1, 0. A name that two
    // entry points share, such as amount, would have a single column.
    QCOMPARE(
        lines[1],
        QByteArray(
            "2,2026-12-22T10:00:00.000002Z,mb_bittest_ex6,0x7030 failed,20,,,,,,,,,3,1,0,,,,,0\r"));
    // The recorded code -1 appears as its 32 bits in hexadecimal, and the bytes of the buffer as
    // plain hex digits.
    QCOMPARE(lines[2], QByteArray("3,2026-12-22T10:00:00.000003Z,db_read_ex6,0xFFFFFFFF "
                                  "failed,30,,7,2,0,2,4,0,,,,,0,4,00000000,0,\r"));
    QCOMPARE(lines[3], QByteArray("4,2026-12-22T10:00:00.000004Z,as_zustand_ex6,no result (did not "
                                  "return),,,,,,,,,0,,,,,,,,\r"));
    // The number counts the rows exported, without the header.
    QCOMPARE(bench.window.statusBar()->currentMessage(),
             QStringLiteral("3 calls exported to %1").arg(QDir::toNativeSeparators(csv)));

    // The statistics of the opened trace, per entry point.
    bench.window.statisticsPass().waitForDone();
    auto &statistics = bench.control<QTableWidget>("tblStatistics");
    QTRY_COMPARE(statistics.rowCount(), 4); // three entry points and all
    QCOMPARE(statistics.item(0, 1)->text(), QStringLiteral("db_read_ex6"));
    // Both reads are counted although the filter for failed calls still hides seq 1: the
    // statistics cover the whole trace, not the rows shown.
    QCOMPARE(statistics.item(0, 2)->text(), QStringLiteral("2"));
    QCOMPARE(statistics.item(0, 3)->text(), QStringLiteral("1"));
    // Column 10 lists the failure codes with how often each came; the one failed read gives a
    // single entry.
    QCOMPARE(statistics.item(0, 10)->text(), QStringLiteral("0xFFFFFFFF × 1"));
    // Row 3 is the row for all entry points, after the three single ones; column 4 counts the
    // calls not completed.
    QCOMPARE(statistics.item(3, 4)->text(), QStringLiteral("1")); // the call without result
}

// The texts of the detail pane that are coloured: what a replay found different.
QStringList ColouredTexts(QPlainTextEdit &detail)
{
    // A fragment is a run of characters with one format, so coloured bytes with a plain space
    // between them come out as separate texts, in the order of the document. Any background
    // counts, whatever its colour.
    QStringList coloured;
    for (QTextBlock block = detail.document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush))
                coloured.append(fragment.fragment().text());
        }
    }
    return coloured;
}

// The records of a text as RFC 4180 reads them, with `separator` between the fields: a quoted
// field holds separators, quotes (doubled) and line ends; a line end outside quotes (CR LF or
// LF) ends the record.
QList<QStringList> Records(const QString &text, QChar separator)
{
    QList<QStringList> records;
    // Begins with one empty field, so a record has at least one field and the code below can add
    // to the last one without a check.
    QStringList fields(QString{});
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted && c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
            // Inside quotes two quotes stand for one: "a,""b" gives a,"b. This case has to come
            // before the single quote, which would otherwise close and reopen the field and lose
            // the character. The extra step of `i` skips the second quote.
            fields.last() += text[++i];
        } else if (c == u'"') {
            // A single quote only opens or closes the quoted part and is not part of the value.
            quoted = !quoted;
        } else if (!quoted && c == separator) {
            // Reached outside quotes only; a separator inside them falls through to the last
            // branch and is kept as text.
            fields.append(QString());
        } else if (!quoted && (c == u'\n' || (c == u'\r' && text.mid(i, 2) == u"\r\n"))) {
            // Steps over the carriage return so that CR LF ends one record and not two. A carriage
            // return without a line feed after it is not a line end and stays in the value.
            i += c == u'\r' ? 1 : 0;
            // Moves the finished record out and leaves a fresh one with a single empty field.
            records.append(std::exchange(fields, QStringList(QString{})));
        } else {
            fields.last() += c;
        }
    }
    // What follows the last line end is not returned. A text whose last line is not ended
    // therefore gives one record fewer, which the counts in the tests would show.
    return records;
}

// Exports values that a simple writer would break: separators, quotes and line ends inside a text,
// and bytes long enough to be shortened on the screen. The same rows are then copied to the
// clipboard, and both outputs are read back by Records. After that come a target that cannot be
// written and the export of the statistics.
void MonitorWindowTest::theCsvExportHoldsEveryValueWholeAndSaysWhereItWent()
{
    FakeLibrary library;
    MonitorBench bench(library);
    // A text with a comma, quotes, a tab and a line end, and 20 bytes handed in.
    bench.openTrace(
        "{\"seq\":1,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000001Z\",\"entry\":"
        "\"LoadConnection_ex6\",\"inputs\":{\"accessPointName\":{\"hex\":\"612c226209630d0a\","
        "\"text\":\"a,\\\"b\\tc\\r\\n\"},\"connectionNumber\":1,\"record\":\"0102\","
        "\"recordLength\":2}}\n"
        "{\"seq\":1,\"event\":\"result\",\"entry\":\"LoadConnection_ex6\",\"code\":0,\"outputs\":{}"
        ","
        "\"durationMicros\":10}\n"
        "{\"seq\":2,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000002Z\",\"entry\":\"db_"
        "write_"
        "ex6\",\"inputs\":{\"amount\":20,\"blockNumber\":1,\"buffer\":"
        "\"000102030405060708090a0b0c0d0e0f10111213\",\"bufferLength\":20,\"dataTypeCode\":2,"
        "\"startNumber\":0}}\n"
        "{\"seq\":2,\"event\":\"result\",\"entry\":\"db_write_ex6\",\"missing\":true}\n");
    const QString csv = bench.folder.filePath(QStringLiteral("values.csv"));
    bench.files.names.append(csv);
    Operator::Click(bench.control<QPushButton>("btnExport"));
    QTRY_VERIFY(!bench.window.exporting());
    const QString text = QString::fromUtf8(ReadFile(csv));
    // An ellipsis would mean that a shortened value had got into the file.
    QVERIFY(!text.contains(u'…'));
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // Lines end in CR LF; the text's own line end stays inside its quotes.
    QCOMPARE(text.count(QStringLiteral("\r\n")), 4);
    // The file holds four CR LF, for the header, two rows and the one inside accessPointName, but
    // only three records, because the last of these is quoted.
    const QList<QStringList> lines = Records(text, u',');
    QCOMPARE(lines.size(), 3);
    const QStringList &header = lines[0];
    // The first six columns, seq to the replay's, are fixed; the columns of the arguments follow.
    // Their order is not the trace's: accessPointName is recorded first but comes second here.
    // Neither call recorded an output, so there is no outputs column.
    QCOMPARE(header.mid(6),
             (QStringList{"inputs.connectionNumber", "inputs.accessPointName",
                          "inputs.recordLength", "inputs.record", "inputs.blockNumber",
                          "inputs.dataTypeCode", "inputs.startNumber", "inputs.amount",
                          "inputs.bufferLength", "inputs.buffer"}));
    const QStringList &first = lines[1], &second = lines[2];
    // Each row has a cell for every column, empty where its entry point lacks the argument;
    // otherwise the lookups by header index below would read a wrong cell.
    QCOMPARE(first.size(), header.size());
    QCOMPARE(second.size(), header.size());
    QCOMPARE(first[header.indexOf("inputs.accessPointName")], QStringLiteral("a,\"b\tc\r\n"));
    QCOMPARE(first[header.indexOf("inputs.record")], QStringLiteral("0102"));
    QCOMPARE(second[header.indexOf("inputs.buffer")],
             QStringLiteral("000102030405060708090a0b0c0d0e0f10111213"));
    // A result line marked as missing has no code, so the code column says in words what happened.
    QCOMPARE(second[header.indexOf("code")], QStringLiteral("the entry point is missing"));
    // The rows copied, tab-separated, by the same rule: the text's tab and line end stay in
    // their cell.
    bench.control<QTableView>("tblCalls").selectAll();
    // The copy takes the selected rows, puts a header before them and keeps the table's column
    // order, so the column numbers of CallTable can index the copied fields.
    Operator::Click(bench.control<QPushButton>("btnCopy"));
    const QList<QStringList> copied = Records(QGuiApplication::clipboard()->text(), u'\t');
    QCOMPARE(copied.size(), 3);
    QCOMPARE(copied[1].size(), 7);
    // In the table's cell the arguments keep the trace's order and the text's own quotes are not
    // doubled. The doubling is added when the cell is copied, and Records has taken it off again.
    QCOMPARE(copied[1][CallTable::Inputs],
             QStringLiteral("accessPointName=\"a,\"b\tc\r\n\" connectionNumber=1 record=0102 "
                            "recordLength=2"));
    QCOMPARE(copied[2][CallTable::EntryPoint], QStringLiteral("db_write_ex6"));
    // Still the message of the export: copying does not replace it.
    QCOMPARE(bench.window.statusBar()->currentMessage(),
             QStringLiteral("2 calls exported to %1").arg(QDir::toNativeSeparators(csv)));
    QVERIFY(bench.presenter.boxes.empty());

    // A file that cannot be written is told, naming it, and nothing is left.
    const QString nowhere = bench.folder.filePath(QStringLiteral("no folder/values.csv"));
    bench.files.names.append(nowhere);
    Operator::Click(bench.control<QPushButton>("btnExport"));
    // Checked without a wait, as the failure is told while the click is still being handled.
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    QVERIFY2(bench.presenter.boxes[0].text.startsWith(
                 QStringLiteral("The table could not be exported to %1: ")
                     .arg(QDir::toNativeSeparators(nowhere))),
             qPrintable(bench.presenter.boxes[0].text));
    QVERIFY(!bench.window.exporting());
    QVERIFY(!QFile::exists(nowhere));

    // The statistics table as it stands.
    bench.window.statisticsPass().waitForDone();
    auto &statistics = bench.control<QTableWidget>("tblStatistics");
    QTRY_COMPARE(statistics.rowCount(), 3); // two entry points and all
    const QString figures = bench.folder.filePath(QStringLiteral("statistics.csv"));
    bench.files.names.append(figures);
    Operator::Click(bench.control<QPushButton>("btnExportStatistics"));
    const QList<QByteArray> rows = ReadFile(figures).split('\n');
    // The header, three rows, and the empty rest after the last line end.
    QCOMPARE(rows.size(), 5);
    QVERIFY2(rows[0].startsWith("run,entry point,calls,failed,not completed,min µs,"),
             rows[0].constData());
    // Run 1, all entry points, 2 calls: this row comes after the two single entry points.
    QVERIFY2(rows[3].startsWith("1,all,2,"), rows[3].constData());
    QCOMPARE(bench.window.statusBar()->currentMessage(),
             QStringLiteral("3 rows of statistics exported to %1")
                 .arg(QDir::toNativeSeparators(figures)));
    bench.files.names.append(nowhere);
    Operator::Click(bench.control<QPushButton>("btnExportStatistics"));
    // The presenter keeps its boxes, so the second failure is found at index 1.
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(2));
    QVERIFY2(bench.presenter.boxes[1].text.startsWith(
                 QStringLiteral("The statistics could not be exported to %1: ")
                     .arg(QDir::toNativeSeparators(nowhere))),
             qPrintable(bench.presenter.boxes[1].text));
}

// Clicks a successful and then a failed read and compares the text in the detail pane piece by
// piece. The lookup in the third call supplies the text that belongs to the failed second one.
void MonitorWindowTest::theDetailPaneShowsTheCallWhole()
{
    FakeLibrary library;
    MonitorBench bench(library);
    // A read of 20 bytes, with bytes whose characters are Windows-1252's, and a failed read
    // whose text the lookup after it recorded.
    bench.openTrace(
        "{\"seq\":1,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000001Z\",\"entry\":\"db_"
        "read_"
        "ex6\",\"inputs\":{\"amount\":20,\"blockNumber\":1,\"bufferLength\":20,\"dataTypeCode\":2,"
        "\"spare\":0,\"startNumber\":0}}\n"
        "{\"seq\":1,\"event\":\"result\",\"entry\":\"db_read_ex6\",\"code\":0,\"outputs\":{"
        "\"amount\":20,\"buffer\":\"4142800ae4000102030405060708090a0b0c4a4b\","
        "\"bufferLength\":20,\"spare\":0},\"durationMicros\":10}\n"
        "{\"seq\":2,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000002Z\",\"entry\":\"db_"
        "read_"
        "ex6\",\"inputs\":{\"amount\":2,\"blockNumber\":7,\"bufferLength\":4,\"dataTypeCode\":2,"
        "\"spare\":0,\"startNumber\":0}}\n"
        "{\"seq\":2,\"event\":\"result\",\"entry\":\"db_read_ex6\",\"code\":-1,\"outputs\":{"
        "\"amount\":0,\"buffer\":\"00000000\",\"bufferLength\":4,\"spare\":0},"
        "\"durationMicros\":30}\n"
        "{\"seq\":3,\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.000003Z\",\"entry\":"
        "\"GetErrorMessage_ex6\",\"inputs\":{\"bufferLength\":8,\"code\":-1}}\n"
        "{\"seq\":3,\"event\":\"result\",\"entry\":\"GetErrorMessage_ex6\",\"code\":0,\"outputs\":{"
        "\"buffer\":\"4b65696e20e40000\"},\"durationMicros\":5}\n");
    auto &table = bench.control<QTableView>("tblCalls");
    auto &pane = bench.control<QPlainTextEdit>("txtDetail");
    const auto click = [&table](int row) {
        // An item view takes its mouse events in the viewport, and visualRect gives viewport
        // coordinates. The row has to be scrolled into view for the click to hit it; the short
        // traces see to that.
        const QRect cell = table.visualRect(table.model()->index(row, CallTable::EntryPoint));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    };
    click(0);
    QString detail = pane.toPlainText();
    // Each piece has to occur in the pane as one unbroken text, so spacing, alignment and line
    // ends are checked along with the values.
    for (const QString &shown :
         {QStringLiteral("seq 1  db_read_ex6  2026-12-22T10:00:00.000001Z  (line 1 of the trace)\n"
                         "result: 0 (0x0) OK\nduration: 10 µs\n"),
          // Every input and output by name, in the description's order.
          QStringLiteral("inputs\n  blockNumber   1\n  dataTypeCode  2\n  startNumber   0\n"
                         "  amount        20\n  bufferLength  20\n  spare         0\noutputs\n"
                         "  amount        20\n  bufferLength  20\n  buffer        20 bytes\n"),
          // 16 bytes a row with their offsets, and the bytes as the library's characters.
          QStringLiteral("    0000  41 42 80 0a e4 00 01 02 03 04 05 06 07 08 09 0a  AB€.ä........"
                         "...\n    0010  0b 0c 4a 4b                                      ..JK\n"),
          QStringLiteral("  spare         0\n\ntrace\n{\"seq\":1,")})
        QVERIFY2(detail.contains(shown), qPrintable(detail + QStringLiteral("\nlacks:\n") + shown));
    // Nothing has been replayed, so nothing can differ and nothing is coloured.
    QVERIFY(ColouredTexts(pane).isEmpty());
    // A failure with the library's text that the trace recorded.
    click(1);
    // The lookup recorded the bytes 4b 65 69 6e 20 e4 00 00. Up to the first zero byte they read
    // as "Kein ä", with e4 as ä in Windows-1252.
    detail = pane.toPlainText();
    QVERIFY2(detail.contains(QStringLiteral("result: -1 (0xFFFFFFFF) Kein ä\n")),
             qPrintable(detail));

    Operator::Click(bench.control<QPushButton>("btnCopy"));
    const QStringList copied = QGuiApplication::clipboard()->text().split(u'\n');
    // The header, the one row that the last click selected, and the empty rest after the last line
    // end.
    QCOMPARE(copied.size(), 3);
    QVERIFY(copied[1].startsWith(QStringLiteral("2\t2026-12-22T10:00:00.000002Z\tdb_read_ex6\t")));
}

// State reads and bit tests in turn, each of about 9 µs, and one of 8.6 ms.
QByteArray QuickCallsAndOneSlow(int calls, int slow)
{
    QByteArray lines;
    for (int seq = 1; seq <= calls; ++seq) {
        const QByteArray n = QByteArray::number(seq);
        // The quick calls take 8, 9 or 10 µs, depending on seq % 3. The slow one takes 8600 µs,
        // nearly three decades more, so only a logarithmic axis can show both.
        const QByteArray took = QByteArray::number(seq == slow ? 8600 : 8 + seq % 3);
        // Shared by the call line and the result line, which therefore carry the same number. Odd
        // numbers become state reads and even ones bit tests.
        const QByteArray head = "{\"seq\":" + n + ",\"event\":";
        if (seq % 2)
            lines += head +
                     "\"call\",\"time\":\"2026-12-22T10:00:00.000001Z\",\"entry\":\"as_"
                     "zustand_ex6\",\"inputs\":{\"state\":0}}\n" +
                     head +
                     "\"result\",\"entry\":\"as_zustand_ex6\",\"code\":0,\"outputs\":{"
                     "\"state\":8},\"durationMicros\":" +
                     took + "}\n";
        else
            lines += head +
                     "\"call\",\"time\":\"2026-12-22T10:00:00.000001Z\",\"entry\":\"mb_"
                     "bittest_ex6\",\"inputs\":{\"bitNumber\":1,\"markerByteNumber\":3,"
                     "\"value\":0}}\n" +
                     head +
                     "\"result\",\"entry\":\"mb_bittest_ex6\",\"code\":0,\"outputs\":{"
                     "\"value\":1},\"durationMicros\":" +
                     took + "}\n";
    }
    return lines;
}

// The texts a plot painted last, drawn afresh; and where each one was.
template <typename Plot> std::map<QString, QRect> Painted(Plot &plot)
{
    // Rendering the widget runs its paint code at once and renews the labels. Without it the
    // labels would be those of an earlier painting, from before a zoom or a change of row.
    plot.grab();
    // Keyed by the text, so a text painted twice is kept once, with its first place, and count()
    // gives 0 or 1.
    std::map<QString, QRect> painted;
    for (const PlotLabel &label : plot.labels())
        painted.emplace(label.text, label.place);
    return painted;
}

// Opens 400 calls with one slow outlier, checks ticks, legend and histogram, and then zooms in
// twice. Each way back is tried in turn, and the histogram is compared with the calls that the
// plot shows.
void MonitorWindowTest::theDurationPlotHasTicksUnitsALegendAndZooms()
{
    FakeLibrary library;
    MonitorBench bench(library);
    constexpr int kCalls = 400;
    bench.openTrace(QuickCallsAndOneSlow(kCalls, 300));
    QTabBar &tabs = *bench.control<QTabWidget>("tabs").tabBar();
    // The third tab holds the plots and the statistics. The rectangle is in the tab bar's
    // coordinates, so the click goes to the bar and not to the tab widget.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(2).center());
    bench.window.statisticsPass().waitForDone();
    auto &plot = bench.control<DurationPlot>("plot");
    auto &histogram = bench.control<DurationHistogram>("histogram");
    auto &back = bench.control<QPushButton>("btnPlotBack");
    QTRY_COMPARE(plot.calls().size(), std::size_t(kCalls));
    const auto histogramCount = [&histogram] {
        // The start value is 64 bits wide so that the sum is too; std::accumulate adds in the type
        // of its start value.
        return std::accumulate(histogram.bins().begin(), histogram.bins().end(), std::int64_t(0));
    };

    // A decade a tick, in units that read, from below the quick calls to above the slow one.
    std::map<QString, QRect> painted = Painted(plot);
    // The durations run from 8 to 8600 µs, so the decades from 1 µs to 10 ms enclose them.
    for (const char *tick : {"1 µs", "10 µs", "100 µs", "1 ms", "10 ms"})
        QVERIFY2(painted.count(QString::fromUtf8(tick)), tick);
    // Coordinates grow downwards: the shorter duration has the larger top and so stands lower in
    // the plot.
    QVERIFY(painted.at("1 µs").top() > painted.at("10 µs").top());
    QVERIFY(painted.at("1 ms").top() > painted.at("10 ms").top());
    // The calls along the bottom, and the legend's entry points; all of it inside the plot.
    QVERIFY(painted.count("1") || painted.count("100"));
    QVERIFY(painted.count("as_zustand_ex6") && painted.count("mb_bittest_ex6"));
    QVERIFY(!painted.count("db_read_ex6"));
    for (const auto &[text, place] : painted)
        QVERIFY2(plot.rect().contains(place), qPrintable(text));
    // Each call falls into exactly one bin, so the bins add up to the calls shown.
    QCOMPARE(histogramCount(), kCalls);
    painted = Painted(histogram);
    for (const char *tick : {"1 µs", "10 µs", "100 µs", "1 ms", "10 ms"})
        QVERIFY2(painted.count(QString::fromUtf8(tick)), tick);
    for (const auto &[text, place] : painted)
        QVERIFY2(histogram.rect().contains(place), qPrintable(text));
    // With the whole trace shown there is no step to go back to.
    QVERIFY(!back.isEnabled());

    // Dragged across, the plot shows the calls dragged over, the histogram counts those.
    const auto drag = [&plot](double from, double to) {
        // The positions are fractions of the widget's width, at half its height. Press, move and
        // release all go to the plot, because the zoom is taken from the whole gesture.
        const int y = plot.height() / 2;
        QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(int(plot.width() * from), y));
        QTest::mouseMove(&plot, QPoint(int(plot.width() * to), y));
        QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(int(plot.width() * to), y));
    };
    using Range = std::pair<std::size_t, std::size_t>;
    // The range counts from 0 and leaves its second number out: {0, 400} is all 400 calls, and the
    // difference of the two is the number shown.
    const Range whole{0, kCalls};
    QCOMPARE(plot.shown(), whole);
    drag(0.5, 0.9);
    const Range zoomed = plot.shown();
    // The bounds are loose because the fractions are of the whole widget, labels included, so the
    // exact calls depend on fonts and window size.
    QVERIFY2(zoomed.first > 100 && zoomed.second < kCalls && zoomed.first < zoomed.second,
             qPrintable(QStringLiteral("%1 to %2").arg(zoomed.first).arg(zoomed.second)));
    QCOMPARE(histogramCount(), std::int64_t(zoomed.second - zoomed.first));
    QVERIFY(back.isEnabled());
    // The calls along the bottom follow: numbered from 1, inside the calls shown.
    int numbers = 0;
    for (const auto &[text, place] : Painted(plot)) {
        bool number = false;
        // Only the labels along the bottom are bare numbers; "10 µs" and the names of the legend
        // do not convert and are skipped.
        const auto call = text.toULongLong(&number);
        if (!number)
            continue;
        ++numbers;
        // Labels count calls from 1 and the range counts from 0. A range of {200, 360} shows the
        // calls 201 to 360, hence greater than the first and up to the second.
        QVERIFY2(call > zoomed.first && call <= zoomed.second, qPrintable(text));
    }
    // Without this the loop above would also pass if no number had been painted.
    QVERIFY(numbers >= 2);
    // Again, and back by Esc, by the right button and by the button.
    drag(0.2, 0.6);
    // The second zoom lies inside the first, so there are now two steps to go back.
    QVERIFY(plot.shown().first > zoomed.first && plot.shown().second < zoomed.second);
    QTest::keyClick(&plot, Qt::Key_Escape);
    // One step back leads to the first zoom and not to the whole trace.
    QCOMPARE(plot.shown(), zoomed);
    QTest::mouseClick(&plot, Qt::RightButton, {}, plot.rect().center());
    QCOMPARE(plot.shown(), whole);
    QVERIFY(!back.isEnabled());
    QCOMPARE(histogramCount(), kCalls);
    drag(0.3, 0.5);
    QVERIFY(plot.shown() != whole);
    Operator::Click(back);
    QCOMPARE(plot.shown(), whole);
    // A click is no zoom.
    drag(0.5, 0.5);
    QCOMPARE(plot.shown(), whole);
}

// Two watch rows, one that reads four bytes and one that reads a single state, are started three
// times. The trend of the first is checked value by value and by its painted labels; then a click
// on the other row switches the plot.
void MonitorWindowTest::aWatchRowsTrendShowsTheValuesItRead()
{
    FakeLibrary library;
    library.script("db_read_ex6",
                   {ScriptedAnswer(0, {1, 2, 3, 4}, 4), ScriptedAnswer(0, {1, 2, 9, 4}, 4),
                    ScriptedAnswer(0, {1, 3, 9, 4}, 4)});
    MonitorBench bench(library);
    for (const char *call : {"db_read_ex6 bn=1 amount=4", "as_zustand_ex6"}) {
        Operator::Retype(bench.control<QLineEdit>("txtCall"), QString::fromLatin1(call));
        // As long as in the other watch tests, so that only the immediate call of each start
        // happens and there are exactly three samples.
        Operator::Retype(bench.control<QLineEdit>("txtInterval"), QStringLiteral("100000"));
        Operator::Click(bench.control<QPushButton>("btnAdd"));
    }
    WatchTable &watch = bench.window.watch();
    auto &trend = bench.control<TrendPlot>("plotTrend");
    QVERIFY(trend.isVisible());
    QCOMPARE(Painted(trend).count("no value read yet"), std::size_t(1));
    // Each start makes one call of each row.
    for (int calls = 1; calls <= 3; ++calls) {
        Operator::Click(bench.control<QPushButton>("btnStart"));
        QTRY_COMPARE(Cell(watch, 0, WatchTable::Calls), QString::number(calls));
        Operator::Click(bench.control<QPushButton>("btnStop"));
    }
    const auto &samples = watch.trend(0);
    QCOMPARE(samples.size(), std::size_t(3));
    // Each byte read is a value of its own, which gives the four curves labelled "value 1" to
    // "value 4".
    QCOMPARE(samples[0].values, (std::vector<double>{1, 2, 3, 4}));
    QCOMPARE(samples[2].values, (std::vector<double>{1, 3, 9, 4}));
    // The samples are in the order they were read; two may carry the same millisecond.
    QVERIFY(samples[0].millis <= samples[2].millis);
    std::map<QString, QRect> painted = Painted(trend);
    for (const char *label : {"row 1, db_read_ex6 bn=1 amount=4: the values read", "value 1",
                              "value 4", "seconds before now", "0 s"})
        QVERIFY2(painted.count(QString::fromUtf8(label)), label);
    // The values up the side: a larger one higher.
    std::map<double, int> heights;
    for (const auto &[text, place] : painted) {
        bool number = false;
        // Only the labels up the side are bare numbers; "0 s" and the curve names do not convert.
        const double value = text.toDouble(&number);
        if (number)
            heights.emplace(value, place.top());
    }
    QVERIFY(heights.size() >= 2);
    // The map is sorted by value, so its ends are the lowest and the highest tick. The bytes read
    // run from 1 to 9, and the ticks have to cover nearly all of that.
    QVERIFY(heights.begin()->first <= 3 && heights.rbegin()->first >= 8);
    // The lowest value has the larger top, that is, it is painted further down.
    QVERIFY(heights.begin()->second > heights.rbegin()->second);

    // The row clicked is the row shown.
    auto &rows = bench.control<QTableView>("tblWatch");
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {},
                      rows.visualRect(watch.index(1, WatchTable::Value)).center());
    // The plot counts rows from 0, while its caption counts from 1: row 1 is shown as "row 2".
    // With a single value per read the curve is called "value", without a number.
    QCOMPARE(trend.row(), 1);
    painted = Painted(trend);
    QVERIFY(painted.count("row 2, as_zustand_ex6: the values read"));
    QVERIFY(painted.count("value") && !painted.count("value 1"));
}

// The window follows a trace that holds one finished call while k4call appends ten more to it.
// Table and statistics have to pick them up without the trace being opened again.
void MonitorWindowTest::followingPicksUpLinesThatAnotherProcessAppends()
{
    FakeLibrary library;
    MonitorBench bench(library);
    const QString trace = bench.folder.filePath(QStringLiteral("followed.jsonl"));
    // Cut just before the second call, so the file holds the two lines of the first one and ends
    // with a line end, where k4call can go on.
    WriteFile(trace, kTrace.left(kTrace.indexOf("{\"seq\":2")));
    bench.files.names.append(trace);
    Operator::Click(bench.control<QPushButton>("btnFollow"));
    QAbstractItemModel &table = *bench.control<QTableView>("tblCalls").model();
    QCOMPARE(table.rowCount(), 1);

    QProcess k4call;
    // The ten calls are spaced out, so k4call runs long enough for the window to be seen picking
    // up rows before it ends.
    k4call.start(QStringLiteral(K4CALL_PATH),
                 {QStringLiteral("--library"), QStringLiteral(K4_SIMULATOR_PATH),
                  QStringLiteral("--trace"), trace, QStringLiteral("--every"), QStringLiteral("50"),
                  QStringLiteral("--count"), QStringLiteral("10"),
                  QStringLiteral("as_zustand_ex6")});
    QVERIFY(k4call.waitForStarted());
    // Rows come in while k4call is still writing.
    QTRY_VERIFY(table.rowCount() > 1);
    // Shows that the rows came in during the writing and not only after the file was closed.
    QVERIFY(k4call.state() == QProcess::Running);
    QVERIFY(k4call.waitForFinished());
    QTRY_COMPARE(table.rowCount(), 11);
    QCOMPARE(Cell(table, 10, CallTable::EntryPoint), QStringLiteral("as_zustand_ex6"));
    // The other process numbers its calls from 1 again, so the eleventh row has the number 10.
    // Sequence numbers are unique within a run only.
    QCOMPARE(Cell(table, 10, CallTable::Sequence), QStringLiteral("10"));

    // The statistics follow too, while they are in view: the appended calls are a second run.
    QTabBar &tabs = *bench.control<QTabWidget>("tabs").tabBar();
    // The statistics are kept up to date while their tab is in view, so it has to be opened first.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(2).center());
    QCOMPARE(bench.control<QTabWidget>("tabs").currentIndex(), 2);
    // Each of the two runs has one entry point, which gives a row for it and a row for all: two
    // and two.
    QTRY_VERIFY(bench.control<QTableWidget>("tblStatistics").rowCount() == 4);
}

// Records four calls with the simulator and replays them into a library that behaves differently.
// The marks in the table are compared first, then the detail pane of a changed, a refused and an
// equal call.
void MonitorWindowTest::aReplayMarksTheCallsOfAChangedLibrary()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("session.jsonl"));
    QCOMPARE(RecordSession(trace), 0);

    // Declared before the bench, which uses the library by address, so it is destroyed after the
    // bench.
    auto changed = k4::NativeLibrary::open(K4_CHANGED_LIBRARY_PATH);
    QVERIFY(changed);
    MonitorBench bench(*changed);
    bench.files.names.append(trace);
    Operator::Click(bench.control<QPushButton>("btnOpenTrace"));
    Operator::Click(bench.control<QPushButton>("btnReplay"));
    // Through a library host the calls may take more than the window's first slice.
    QTRY_VERIFY_WITH_TIMEOUT(!bench.window.replaying(), 30000);
    QAbstractItemModel &table = *bench.control<QTableView>("tblCalls").model();
    QCOMPARE(table.rowCount(), 4);
    // A call that agrees leaves its replay cell empty, so the rows with text are those that
    // differ. Only the opening of the connection agrees.
    QStringList marked;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (!Cell(table, row, CallTable::Replayed).isEmpty())
            marked.append(Cell(table, row, CallTable::EntryPoint));
    }
    // The changed library reads other bytes and lacks the write and the bit test.
    QCOMPARE(marked, (QStringList{QStringLiteral("db_write_ex6"), QStringLiteral("db_read_ex6"),
                                  QStringLiteral("mb_bittest_ex6")}));
    const QString read = Cell(table, 2, CallTable::Replayed);
    QVERIFY2(read.startsWith(QStringLiteral("buffer: recorded 00010203")) &&
                 read.contains(QStringLiteral(", now eeeeeeee")),
             qPrintable(read));
    QVERIFY2(Cell(table, 1, CallTable::Replayed)
                 .startsWith(QStringLiteral("code: recorded 0, now none")),
             qPrintable(Cell(table, 1, CallTable::Replayed)));
    QVERIFY(bench.control<QLabel>("lblCalls")
                .text()
                .contains(QStringLiteral("4 calls replayed: 3 differ")));

    // The detail pane: recorded and replayed side by side, what differs marked in words and in
    // colour; the bytes whole.
    auto &view = bench.control<QTableView>("tblCalls");
    auto &pane = bench.control<QPlainTextEdit>("txtDetail");
    // Row 0 comes last on purpose: it has no difference, so the pane has to drop the comparison
    // and the colours of the rows clicked before it.
    for (const int row : {2, 1, 0}) {
        const QRect cell = view.visualRect(table.index(row, CallTable::EntryPoint));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
        const QString detail = pane.toPlainText();
        const QStringList coloured = ColouredTexts(pane);
        if (row == 0) {
            QVERIFY2(!detail.contains(QStringLiteral("replay:")), qPrintable(detail));
            QVERIFY(coloured.isEmpty());
        } else if (row == 1) {
            QVERIFY2(detail.contains(QStringLiteral("  code          0 (0x0)  │  no call  ≠\n")),
                     qPrintable(detail));
            // The colour covers the two values only, not the name before them or the sign for a
            // difference after them.
            QCOMPARE(coloured, QStringList{QStringLiteral("0 (0x0)  │  no call")});
        } else {
            QVERIFY2(detail.contains(QStringLiteral("replay: recorded │ replayed")),
                     qPrintable(detail));
            QVERIFY2(
                detail.contains(QStringLiteral(
                    "  bufferLength  4  │  1024  ≠\n  buffer        1024 bytes │ 1024 bytes  ≠\n"
                    "    0000  00 01 02 03 00 00 00 00  ........  │  ee ee ee ee 00 00 00 00  "
                    "îîîî....\n          ^^ ^^ ^^ ^^                           ^^ ^^ ^^ ^^\n"
                    "    0008  00 00")),
                qPrintable(detail.mid(detail.indexOf(QStringLiteral("replay:")), 1500)));
            // Side by side the bytes stand 8 to a row. Four differ on each side, and the spaces
            // between them are plain, so each byte is a coloured text of its own: first the
            // recorded four, then the replayed four. The equal zero bytes after them stay plain.
            QCOMPARE(coloured,
                     (QStringList{"4  │  1024", "00", "01", "02", "03", "ee", "ee", "ee", "ee"}));
        }
    }
    QVERIFY(bench.presenter.boxes.empty());
}

// The host's library crashes at the read, the third of the four calls. The replay has to end there
// with one box, and the bit test after it must not be made.
void MonitorWindowTest::aReplayedCallThatDoesNotCompleteEndsTheReplayWithABox()
{
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("session.jsonl"));
    QCOMPARE(RecordSession(trace), 0);
    // Only the read has a fault; the calls before it are forwarded to the simulator, which also
    // recorded them, and so they agree.
    k4::HostClient::Outcome host = MisbehavingHost(folder, "db_read_ex6 crash\n");
    QVERIFY2(host.client, qPrintable(host.failure));
    MonitorBench bench(*host.client);
    bench.files.names.append(trace);
    Operator::Click(bench.control<QPushButton>("btnOpenTrace"));
    Operator::Click(bench.control<QPushButton>("btnReplay"));
    QTRY_VERIFY_WITH_TIMEOUT(!bench.window.replaying(), 30000);
    // The environment belongs to the whole test program, so the plan is taken back before another
    // test starts a host.
    qunsetenv("K4_FAULT_PLAN");
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    const QString text = bench.presenter.boxes[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("The replay ended at a call that did not complete: "
                                            "seq 3 db_read_ex6 (line 6 of %1): db_read_ex6 did "
                                            "not complete")
                                 .arg(trace)),
             qPrintable(text));
    QCOMPARE(
        bench.control<QLabel>("lblCalls").text(),
        QStringLiteral("The replay ended at a call that did not complete; 0 differ before it"));
    // Nothing after it was made: the bit test is not marked.
    QAbstractItemModel &table = *bench.control<QTableView>("tblCalls").model();
    // The read that crashed is not marked either: the box tells of it, and the column holds only
    // the differences of completed calls.
    for (int row = 0; row < table.rowCount(); ++row)
        QCOMPARE(Cell(table, row, CallTable::Replayed), QString());
}

// Each row: the fault of the watched bit test, and a word of its box. The host ends with a
// crash or a forged answer; it lives on after a write beyond the value.
void MonitorWindowTest::aFaultDuringAWatchGivesOneBoxAndStopsTheWatch_data()
{
    // The names and types have to match the QFETCH lines of the test, which finds its columns by
    // name at run time.
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<QString>("word");
    QTest::newRow("crash") << QByteArray("mb_bittest_ex6 crash\n") << kCrash;
    // Five bytes are written where one was offered, so four lie beyond the value, as the text
    // expects.
    QTest::newRow("4 bytes beyond the value")
        << QByteArray("mb_bittest_ex6 scalar 5\n")
        << QStringLiteral("wrote 4 bytes beyond the 1 byte offered for its value");
    QTest::newRow("an answer forged into the host's pipe")
        << QByteArray("mb_bittest_ex6 forge\n") << QStringLiteral("a protocol fault");
}

void MonitorWindowTest::aFaultDuringAWatchGivesOneBoxAndStopsTheWatch()
{
    // Fetches this run's values from the columns that the _data slot filled.
    QFETCH(QByteArray, faults);
    QFETCH(QString, word);
    QTemporaryDir folder;
    k4::HostClient::Outcome host = MisbehavingHost(folder, faults);
    QVERIFY2(host.client, qPrintable(host.failure));
    MonitorBench bench(*host.client);
    // Only the second row's entry point has a fault planned; the state read beside it is forwarded
    // and succeeds.
    for (const char *call : {"as_zustand_ex6", "mb_bittest_ex6 mbn=1 bn=1"}) {
        Operator::Retype(bench.control<QLineEdit>("txtCall"), QString::fromLatin1(call));
        // Short here, unlike in the tests of values, so that a watch that failed to stop would
        // soon call again.
        Operator::Retype(bench.control<QLineEdit>("txtInterval"), QStringLiteral("20"));
        Operator::Click(bench.control<QPushButton>("btnAdd"));
    }
    Operator::Click(bench.control<QPushButton>("btnStart"));
    QTRY_COMPARE(bench.presenter.boxes.size(), std::size_t(1));
    // The watch is already stopped when its box is recorded, so no further call can come while the
    // operator reads it.
    QVERIFY(!bench.window.watch().running());
    for (const QString &part : {QStringLiteral("mb_bittest_ex6"), word})
        QVERIFY2(bench.presenter.boxes[0].text.contains(part),
                 qPrintable(bench.presenter.boxes[0].text));
    QCOMPARE(bench.presenter.boxes[0].title, k4::kApplicationTitle);
    // Ten intervals of 20 ms: a watch still running would meet the fault again in this time and
    // show a second box.
    QTest::qWait(200);
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(Cell(bench.window.watch(), 1, WatchTable::Code), QStringLiteral("not completed"));
    // The operator can start the watch again after the fault.
    QVERIFY(bench.control<QPushButton>("btnStart").isEnabled());
    qunsetenv("K4_FAULT_PLAN");
}

// Follows a session through a crash between two calls: what the operator is told, the restart at
// the next call, the lines in the session trace, and at last k4call replaying that trace. No
// library is given in the options, so the bench starts one in a host as k4monitor does.
void MonitorWindowTest::theSessionTraceHasItsRunAndRestartLinesAndReplays()
{
    // As k4monitor starts its library: the shared start, in a host of its own; the library's
    // thread crashes a moment after the watch's first call, while no call waits.
    QTemporaryDir folder;
    k4::LibraryStartOptions options;
    // The host's program is found from the folder of the running program, which for the test is
    // its own.
    options.programFolder = QCoreApplication::applicationDirPath();
    options.search = PlanFaults(folder, "as_zustand_ex6 crash-later 100\n");
    MonitorBench bench(std::move(options));
    // The connection is opened before the watch so that the state read succeeds in the first host;
    // the second host will not have it.
    Operator::Retype(bench.control<QLineEdit>("txtConNr"), QStringLiteral("1"));
    Operator::Click(bench.control<QPushButton>("btnOpen"));
    Operator::Type(bench.control<QLineEdit>("txtCall"), QStringLiteral("as_zustand_ex6"));
    Operator::Retype(bench.control<QLineEdit>("txtInterval"), QStringLiteral("100000"));
    Operator::Click(bench.control<QPushButton>("btnAdd"));
    Operator::Click(bench.control<QPushButton>("btnStart"));
    // Told in one box, as K4 Test tells it, and the watch stops as for a fault during a call.
    QTRY_COMPARE_WITH_TIMEOUT(bench.presenter.boxes.size(), std::size_t(1), 10000);
    // Taken back before the watch starts again. The new host inherits the environment of that
    // moment, and with the plan still set its library would crash a second time.
    qunsetenv("K4_FAULT_PLAN");
    QVERIFY2(bench.presenter.boxes[0].text.startsWith(
                 QStringLiteral("The library's process ended (%1) while no call was waiting")
                     .arg(kCrash)),
             qPrintable(bench.presenter.boxes[0].text));
    QVERIFY(!bench.window.watch().running());
    // The crash came after the call had returned, so that call is counted as made.
    QCOMPARE(Cell(bench.window.watch(), 0, WatchTable::Calls), QStringLiteral("1"));
    // The next call goes to a host started again.
    Operator::Click(bench.control<QPushButton>("btnStart"));
    QTRY_COMPARE(Cell(bench.window.watch(), 0, WatchTable::Calls), QStringLiteral("2"));
    Operator::Click(bench.control<QPushButton>("btnStop"));
    // The restart itself shows no box; the one from the crash remains the only one.
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));

    const QList<QByteArray> lines = ReadFile(bench.sessionTrace()).trimmed().split('\n');
    QStringList events;
    std::vector<k4::TraceLine> read;
    for (const QByteArray &line : lines) {
        QString error;
        const auto traced = k4::ReadTraceLine(line, 1, error);
        QVERIFY2(traced, qPrintable(error + QStringLiteral(": ") + QString::fromUtf8(line)));
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // The lines for a run and for a restart name no entry point, so their text ends in the
        // space.
        events << object.value(u"event").toString() + u' ' + object.value(u"entry").toString();
        read.push_back(*traced);
    }
    // The new host holds no connection: the watch's call fails, and its text is looked up.
    QCOMPARE(events, (QStringList{"run ", "call LoadConnection_ex6", "result LoadConnection_ex6",
                                  "call as_zustand_ex6", "result as_zustand_ex6", "restart ",
                                  "call as_zustand_ex6", "result as_zustand_ex6",
                                  "call GetErrorMessage_ex6", "result GetErrorMessage_ex6"}));
    const k4::TraceRun &run = read[0].run;
    QCOMPARE(run.tool, QStringLiteral("k4monitor"));
    QCOMPARE(run.version, k4::ProgramVersion());
    QCOMPARE(QFileInfo(run.library).fileName(), k4::LibrarySearch::fileName());
    QVERIFY2(run.library.contains(QDir::toNativeSeparators(QStringLiteral(K4_MISBEHAVING_DIR))),
             qPrintable(run.library));
    QVERIFY(!run.inProcess);
    // The process recorded is the tool that writes the trace, here the test program, and not the
    // host.
    QCOMPARE(run.processId, QCoreApplication::applicationPid());
    QVERIFY(run.exportNames);
    // The names are indexed by the value of the entry point's enumerator.
    QCOMPARE((*run.exportNames)[std::size_t(k4::Entry::as_zustand_ex6)],
             std::string("as_zustand_ex6"));
    // Index 5 is the restart line in the list of events above, and it carries the reason the
    // earlier host ended.
    QVERIFY2(read[5].reason.contains(kCrash), qPrintable(read[5].reason));

    // k4call replays it, into a fresh library at the run line and again at the restart line.
    QProcess k4call;
    k4call.start(QStringLiteral(K4CALL_PATH),
                 {QStringLiteral("--library"), QStringLiteral(K4_SIMULATOR_PATH),
                  QStringLiteral("--replay"), bench.sessionTrace()});
    QVERIFY(k4call.waitForFinished());
    // The four calls are the opening, the two state reads and the lookup. The second state read
    // failed for want of a connection, and it agrees only because the replay begins with a fresh
    // library at the restart line too.
    QCOMPARE(QString::fromUtf8(k4call.readAllStandardOutput()),
             QStringLiteral("4 calls replayed: all agree\n"));
    QCOMPARE(k4call.exitCode(), 0);
}

// Calls the start directly: a MonitorBench would put its own trace path in place of this one and
// end the program on a failed start.
void MonitorWindowTest::aSessionTraceThatCannotBeOpenedIsOneBoxAndNoLibrary()
{
    FakeLibrary library;
    QTemporaryDir folder;
    k4::LibraryStartOptions options = Around(library);
    // The folder does not exist, so the trace cannot be created.
    options.traceFile = folder.filePath(QStringLiteral("no folder/session.jsonl"));
    RecordingPresenter presenter;
    // A failed start converts to false, and the library given is not called even once.
    QVERIFY(!StartMonitorLibrary(presenter, std::move(options)));
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QVERIFY2(presenter.boxes[0].text.contains(
                 QDir::toNativeSeparators(folder.filePath(QStringLiteral("no folder")))),
             qPrintable(presenter.boxes[0].text));
    QVERIFY(library.calls.empty());
}

void MonitorWindowTest::aSessionTraceThatCannotBeWrittenIsToldOnceAndTheWatchGoesOn()
{
#if defined(_WIN32)
    QSKIP("a device that is always full is Linux's");
#else
    FakeLibrary library;
    k4::LibraryStartOptions options = Around(library);
    // This device can be opened, but every write to it fails for want of space, so the start
    // succeeds and the failure comes with the first line written.
    options.traceFile = QStringLiteral("/dev/full");
    RecordingPresenter presenter;
    const k4::StartedLibrary started = StartMonitorLibrary(presenter, std::move(options));
    QVERIFY(started);
    // Built by hand, as the bench would replace the trace file. It uses the started library and
    // the presenter, so it is declared after both and destroyed first.
    MonitorWindow window(started, presenter);
    QString error;
    QVERIFY2(window.watch().addRow(QStringLiteral("as_zustand_ex6"), 10, error), qPrintable(error));
    window.watch().start();
    // The second call proves that the watch went on after the trace had failed. The lines of both
    // calls are lost as well, yet the comparison below allows one box only.
    QTRY_VERIFY(library.calls.size() >= 2);
    window.watch().stop();
    // The run line could not be written: told once, naming the file, and the calls go on.
    QCOMPARE(presenter.texts(),
             QStringList{QStringLiteral("The call trace could not be written to /dev/full (No "
                                        "space left on device); it lacks the line that opens "
                                        "this run and every call of it.")});
#endif
}

// Replays 2000 slow calls twice and stops each replay midway, first by the button and then by Esc.
// The calls that reached the library, the marks in the table and the label all have to agree on
// where it stopped.
void MonitorWindowTest::aLongReplayShowsItsProgressAndStopsWhereTheOperatorStopsIt()
{
    FakeLibrary fake;
    // The slow library passes each call on to the fake, so the calls made are counted in the fake.
    SlowLibrary library(fake);
    MonitorBench bench(library);
    constexpr int kCalls = 2000;
    bench.openTrace(BitTests(kCalls));
    QAbstractItemModel &table = *bench.control<QTableView>("tblCalls").model();
    QCOMPARE(table.rowCount(), kCalls);
    auto &bar = bench.control<QProgressBar>("barCalls");
    auto &stop = bench.control<QPushButton>("btnStopCalls");
    QVERIFY(bar.isHidden() && stop.isHidden());

    // Stopped by the button, and again by Esc.
    for (const bool byButton : {true, false}) {
        // Each round counts from nothing, so the index of a call below is also its row in the
        // table.
        fake.calls.clear();
        Operator::Click(bench.control<QPushButton>("btnReplay"));
        QVERIFY(bench.window.replaying());
        // The window goes on: the bar moves while the calls are made.
        QTRY_VERIFY(fake.calls.size() >= 100);
        QVERIFY(bar.isVisible() && stop.isVisible());
        QVERIFY2(bar.text().startsWith(QStringLiteral("replaying: ")), qPrintable(bar.text()));
        QTRY_VERIFY(bar.value() > 0);
        // What would call beside the replay or show another trace waits for it.
        for (const char *name :
             {"btnReplay", "btnOpenTrace", "btnFollow", "btnWatchCalls", "btnStart"})
            QVERIFY2(!bench.control<QPushButton>(name).isEnabled(), name);
        if (byButton)
            Operator::Click(stop);
        else
            QTest::keyClick(&bench.control<QTableView>("tblCalls"), Qt::Key_Escape);
        // The replay is over when the click or key returns; no call is left to run out afterwards.
        QVERIFY(!bench.window.replaying());
        const int made = int(fake.calls.size());
        QVERIFY2(made < kCalls, qPrintable(QString::number(made)));
        QTest::qWait(50);
        QCOMPARE(int(fake.calls.size()), made); // none after Stop
        for (int call = 0; call < made; ++call) {
            QCOMPARE(fake.calls[std::size_t(call)].entryPoint, std::string("mb_bittest_ex6"));
            // The marker byte is the call's number in the trace, so this proves that the calls
            // came in order from the first, with none left out or made twice.
            QCOMPARE(fake.calls[std::size_t(call)].values,
                     (std::vector<std::int64_t>{call + 1, 1, 0}));
        }
        // The marks of the calls replayed so far: the odd ones, up to the last made.
        const int differing = (made + 1) / 2;
        QCOMPARE(bench.control<QLabel>("lblCalls").text(),
                 QStringLiteral("%1 calls replayed, stopped by the operator: %2 differ")
                     .arg(made)
                     .arg(differing));
        // Goes over the whole table, because the second round has to clear the marks of the first:
        // rows at or after `made` must be empty even if the earlier replay reached them.
        for (int row = 0; row < kCalls; ++row) {
            // Row 0 is call 1, so the odd calls stand in the even rows.
            const bool marked = row < made && row % 2 == 0;
            QVERIFY2(Cell(table, row, CallTable::Replayed).isEmpty() != marked,
                     qPrintable(QString::number(row)));
        }
        // The fake writes nothing back, so the value stays the 0 handed in, against a recorded 1.
        QCOMPARE(Cell(table, 0, CallTable::Replayed), QStringLiteral("value: recorded 1, now 0"));
        QVERIFY(bar.isHidden() && stop.isHidden());
        for (const char *name :
             {"btnReplay", "btnOpenTrace", "btnFollow", "btnWatchCalls", "btnStart"})
            QVERIFY2(bench.control<QPushButton>(name).isEnabled(), name);
    }
    QVERIFY(bench.presenter.boxes.empty());
}

// Starts a filter on a long trace and replaces it before it is done, then starts a third and stops
// it. The rows of two filters must never mix, and a stopped one keeps what it had found.
void MonitorWindowTest::aFilterBeingAppliedIsReplacedByTheNext()
{
    FakeLibrary library;
    MonitorBench bench(library);
    constexpr int kRepeats = 30000; // 120,000 calls
    bench.openTrace(ManyCalls(kRepeats));
    auto &table = *bench.control<QTableView>("tblCalls").model();
    QCOMPARE(table.rowCount(), 4 * kRepeats);
    auto &text = bench.control<QLineEdit>("txtFilter");
    Operator::Type(text, QStringLiteral("as_zustand"));
    QTest::keyClick(&text, Qt::Key_Return);
    // Holds only because the trace is too long for one slice; with a short one the filter would be
    // finished when the key press returns.
    QVERIFY(bench.window.calls().filtering());
    QVERIFY(bench.control<QProgressBar>("barCalls").isVisible());
    // The rows found so far are shown meanwhile.
    QTRY_VERIFY(table.rowCount() > 0);
    // One call in four matches, so a complete result would have as many rows as there are repeats;
    // fewer means that the filter is still at work.
    QVERIFY(table.rowCount() < kRepeats);

    Operator::Clear(text);
    Operator::Type(text, QStringLiteral("0x7030"));
    // Typing alone changes nothing: the first filter goes on until Enter applies the new text.
    QVERIFY(bench.window.calls().filtering());
    QTest::keyClick(&text, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!bench.window.calls().filtering(), 60000);
    QVERIFY(bench.control<QProgressBar>("barCalls").isHidden());
    // Only the second filter's rows, each once and in order: the failed bit tests.
    QCOMPARE(table.rowCount(), kRepeats);
    for (const int row : {0, 1, kRepeats / 2, kRepeats - 1}) {
        QCOMPARE(Cell(table, row, CallTable::EntryPoint), QStringLiteral("mb_bittest_ex6"));
        // The failed bit test is the second of every four calls, so row 0 has number 2, row 1 has
        // 6 and row r has 4r + 2. Rows left over from the first filter would shift this.
        QCOMPARE(Cell(table, row, CallTable::Sequence), QString::number(4 * row + 2));
    }
    QCOMPARE(bench.control<QLabel>("lblCalls").text(),
             QStringLiteral("%1 calls shown of %2").arg(kRepeats).arg(4 * kRepeats));

    // Stopped, the rows found so far stay.
    Operator::Clear(text);
    Operator::Type(text, QStringLiteral("db_read"));
    QTest::keyClick(&text, Qt::Key_Return);
    QVERIFY(bench.window.calls().filtering());
    Operator::Click(bench.control<QPushButton>("btnStopCalls"));
    QVERIFY(!bench.window.calls().filtering());
    // Counts the calls tested, not those found; it tells how far the filter had come when it was
    // stopped.
    const std::int64_t tested = bench.window.calls().filteredRows();
    QVERIFY(tested > 0 && tested < 4 * kRepeats);
    // The reads are the first and third of every four calls. After 6 calls tested, (6 + 3) / 4 = 2
    // are first ones, seq 1 and 5, and (6 + 1) / 4 = 1 is a third one, seq 3, which makes three
    // rows.
    QCOMPARE(table.rowCount(), int((tested + 3) / 4 + (tested + 1) / 4));
    QCOMPARE(bench.control<QLabel>("lblCalls").text(),
             QStringLiteral("%1 calls shown of %2: the filter was stopped by the operator after %3")
                 .arg(table.rowCount())
                 .arg(4 * kRepeats)
                 .arg(tested));
    QVERIFY(bench.presenter.boxes.empty());
}

// Runs four exports of a long trace: one stopped by the operator, one finished, one begun while a
// filter was still working, and one overtaken by a new filter. A file may appear only when it
// holds every row.
void MonitorWindowTest::aStoppedExportLeavesNoFileAndAFinishedOneIsWhole()
{
    FakeLibrary library;
    MonitorBench bench(library);
    constexpr int kRepeats = 20000;
    bench.openTrace(ManyCalls(kRepeats));
    CallTable &calls = bench.window.calls();
    // Each row of the table once and in order, after the header.
    const auto whole = [&calls](const QString &path) {
        // Besides the rows there are the header and the empty piece after the last line end, hence
        // the 2. The comparison is with the table as it stands now, so it has to run before the
        // filter changes again.
        const QList<QByteArray> lines = ReadFile(path).split('\n');
        if (lines.size() != calls.rowCount() + 2 || !lines[0].startsWith("seq,time,"))
            return false;
        // The first two rows, the middle and the last are compared; with the number of lines
        // checked as well, a row lost or doubled would shift one of them.
        for (const int row : {0, 1, calls.rowCount() / 2, calls.rowCount() - 1}) {
            if (!lines[row + 1].startsWith(
                    calls.data(calls.index(row, CallTable::Sequence), Qt::DisplayRole)
                        .toString()
                        .toUtf8() +
                    ','))
                return false;
        }
        return true;
    };
    auto &exportButton = bench.control<QPushButton>("btnExport");

    const QString stopped = bench.folder.filePath(QStringLiteral("stopped.csv"));
    bench.files.names.append(stopped);
    Operator::Click(exportButton);
    QVERIFY(bench.window.exporting());
    QVERIFY(!exportButton.isEnabled());
    // Waits for progress, so that the stop meets an export that has begun its work.
    QTRY_VERIFY(bench.control<QProgressBar>("barCalls").value() > 0);
    Operator::Click(bench.control<QPushButton>("btnStopCalls"));
    QVERIFY(!bench.window.exporting());
    QVERIFY(exportButton.isEnabled());
    QVERIFY(!QFile::exists(stopped));
    // Nor a part of it under another name.
    QCOMPARE(QDir(bench.folder.path()).entryList({QStringLiteral("stopped*")}, QDir::Files),
             QStringList());
    QCOMPARE(bench.window.statusBar()->currentMessage(),
             QStringLiteral("The export to %1 was stopped by the operator; no file was written.")
                 .arg(QDir::toNativeSeparators(stopped)));

    // Finished: the table's text as one piece, also for a filter still being applied.
    const QString finished = bench.folder.filePath(QStringLiteral("finished.csv"));
    bench.files.names.append(finished);
    Operator::Click(exportButton);
    QTRY_VERIFY_WITH_TIMEOUT(!bench.window.exporting(), 60000);
    QVERIFY(whole(finished));
    // 80,000 calls and the header. Counting line feeds works here because the bytes of the trace
    // are exported as hex digits and no value holds a line end.
    QCOMPARE(ReadFile(finished).count('\n'), 4 * kRepeats + 1);
    auto &text = bench.control<QLineEdit>("txtFilter");
    Operator::Type(text, QStringLiteral("db_read"));
    QTest::keyClick(&text, Qt::Key_Return);
    // The filter is still working when the export is asked for below, which is the case this part
    // is about.
    QVERIFY(calls.filtering());
    const QString filtered = bench.folder.filePath(QStringLiteral("filtered.csv"));
    bench.files.names.append(filtered);
    Operator::Click(exportButton);
    QTRY_VERIFY_WITH_TIMEOUT(!bench.window.exporting(), 60000);
    QVERIFY(!calls.filtering());
    // Two of every four calls are reads. That the filter has finished and the file has all its
    // rows shows that the export did not stop at the rows found so far.
    QCOMPARE(calls.rowCount(), 2 * kRepeats);
    QVERIFY(whole(filtered));

    // A new filter while an export runs: its rows are no longer those of the export.
    const QString changed = bench.folder.filePath(QStringLiteral("changed.csv"));
    bench.files.names.append(changed);
    Operator::Click(exportButton);
    QVERIFY(bench.window.exporting());
    // An empty filter brings all calls back, so the rows under the running export change and it
    // has to be given up.
    Operator::Clear(text);
    QTest::keyClick(&text, Qt::Key_Return);
    QVERIFY(!bench.window.exporting());
    QVERIFY(!QFile::exists(changed));
    // The only box of the whole test: an export that the operator stops is told in the status bar
    // alone.
    QCOMPARE(bench.presenter.texts(),
             QStringList{QStringLiteral("The table changed during its export to %1; no file was "
                                        "written.")
                             .arg(QDir::toNativeSeparators(changed))});
}

// A trace whose writer was killed in its last line: the calls before it, and the status bar
// says so. What cannot be read again by offset is refused with its reason, not shown empty.
void MonitorWindowTest::aTraceCutShortIsShownUpToItsLastLineAndADeviceIsRefused()
{
    FakeLibrary library;
    MonitorBench bench(library);
    // kTrace ends with a line end, so the added piece is a line of its own that breaks off in the
    // middle of a key.
    bench.openTrace(kTrace + R"({"seq":5,"event":"call","ti)");
    // The fourth call has no result line either, yet it is a whole line and is kept; only the
    // piece after it is left out.
    QCOMPARE(bench.window.calls().rowCount(), 4);
    // kTrace has seven line ends, so the cut line is number 8.
    QCOMPARE(bench.window.statusBar()->currentMessage(),
             QStringLiteral("line %1 is cut short: the program that wrote it ended while writing; "
                            "the 4 calls before it were shown")
                 .arg(kTrace.count('\n') + 1));
    QVERIFY(bench.presenter.boxes.empty());
#if defined(Q_OS_UNIX)
    // This device can be opened and read but never ends, so reading it to its end would not
    // return.
    bench.files.names.append(QStringLiteral("/dev/zero"));
    Operator::Click(bench.control<QPushButton>("btnOpenTrace"));
    // Told before the index would read it without end.
    QCOMPARE(bench.presenter.texts(),
             QStringList{QStringLiteral("/dev/zero is not a regular file")});
#endif
}

// Supplies main with the application object that the widgets need and runs the slots of the class.
// The moc output is included after it because the class is declared in a source file and not in a
// header.
QTEST_MAIN(MonitorWindowTest)
#include "tst_monitor_window.moc"
