// K4 Monitor as a viewer of traces, driven as an operator drives it: what the text filter
// finds, files that are no traces, the watch after a replay, the inputs' names.
#include "CallTable.h"
#include "ViewerBench.h"
#include "WatchTable.h"

#include "TestBench.h"
#include "TraceLines.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

#include <numeric>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

// The sequence numbers of the table's rows, in its order.
QStringList Sequences(QAbstractItemModel &model)
{
    // The model's own row order is read through the default display role, so callers compare with
    // strings such as "6" and see the effect of a sort or a filter on the model itself.
    QStringList sequences;
    for (int row = 0; row < model.rowCount(); ++row)
        sequences.append(model.data(model.index(row, CallTable::Sequence)).toString());
    return sequences;
}

// A real click on the column's header, and the sort it starts waited for.
void ClickHeader(ViewerBench &bench, int column)
{
    auto &table = bench.control<QTableView>("tblCalls");
    QHeaderView &header = *table.horizontalHeader();
    // sectionViewportPosition counts from the header's viewport, scrolling included, which is why
    // the click goes to the viewport and not to the header. Half the section's width keeps it off
    // the edges, where a press would resize the column.
    const QPoint at(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                    header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, at);
    // The sort goes on after the click returns, so the rows may be read only once sorting() is
    // false. On a timeout the macro marks the test failed but returns from this helper alone; the
    // caller runs on.
    QTRY_VERIFY_WITH_TIMEOUT(!bench.window.calls().sorting(), 60000);
}

// Replaces whatever the text filter held, since the field is cleared before the typing, and Return
// applies it. Row counts are valid only after filtering() has turned false, so the wait belongs to
// the helper.
void Filter(ViewerBench &bench, const QString &text)
{
    auto &box = bench.control<QLineEdit>("txtFilter");
    Operator::Clear(box);
    Operator::Type(box, text);
    QTest::keyClick(&box, Qt::Key_Return);
    QTRY_VERIFY(!bench.window.calls().filtering());
}

// The path is queued before the click, because the bench's file chooser takes the first entry of
// `files` while the click is handled; with an empty queue it answers an empty path, like a dialog
// that was cancelled. Nothing is waited for: the callers read the table or the presenter's boxes
// straight after.
void Open(ViewerBench &bench, const QString &path)
{
    bench.files.append(path);
    Operator::Click(bench.control<QPushButton>("btnOpenTrace"));
}

} // namespace

// Each test builds a ViewerBench of its own, so no window, trace file or presenter box carries
// over from one test, or one data row, to the next. A slot ending in _data fills the rows for the
// slot of the same name, which then runs once for each row.
class MonitorViewerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theTextFilterFindsWhatARowShows_data();
    void theTextFilterFindsWhatARowShows();
    void theDetailFollowsTheSelectionThatRemains();
    void aFileThatIsNoTraceIsNamed_data();
    void aFileThatIsNoTraceIsNamed();
    void linesThatAreNoTraceLinesAreCounted();
    void theWatchGoesOnAfterAReplay();
    void everyInputHasAnAccessibleName();
    void theDisplayFilterIsTypedRefusedWhereItIsWrongAndCompleted();
    void everyActionIsInTheMenuWithItsShortcut_data();
    void everyActionIsInTheMenuWithItsShortcut();
    void theMenuAndTheShortcutsDoWhatTheyName();
    void aTraceNamedOnTheCommandLineIsShown();
    void aClickOnAHeaderSortsByItsColumn();
    void aLongSortShowsItsProgressAndStops();
    void theFirstScreensColumnsAreNotCut();
    void theWatchsHexIsNotCut();
    void followingKeepsTheNewestCallInViewUnlessScrolledAway();
};

void MonitorViewerTest::theTextFilterFindsWhatARowShows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    // All six calls of BlockReads(6) carry amount 16, and the filter looks for it in the form the
    // inputs cell has, name=value.
    QTest::newRow("an input as shown") << "amount=16" << 6;
    // Block numbers run 0 to 5 over the six calls, so 3 is found once, in the call with seq 4,
    // although the name is typed in capitals.
    QTest::newRow("any case") << "BLOCKNUMBER=3" << 1;
    // The file holds the code in decimal, 28720; the filter finds it as the cell shows it, in
    // hexadecimal. Every third call fails, so of six these are seq 3 and 6.
    QTest::newRow("a code as shown") << "0x7030" << 2;
    // The durations are 60, 50, 40, 30, 20 and 10, so only the first call matches.
    QTest::newRow("a duration") << "60" << 1;
    // This text stands in each call line of the file, yet finds nothing: the filter goes by the
    // cells and not by the lines behind them.
    QTest::newRow("the raw JSON is not shown") << "\"amount\":16" << 0;
    // The entry and its inputs are neighbouring cells; a match has to lie within one of them, even
    // if the text joins them by a tab.
    QTest::newRow("not across cells") << "db_read_ex6\tamount" << 0;
}

void MonitorViewerTest::theTextFilterFindsWhatARowShows()
{
    QFETCH(QString, text);
    QFETCH(int, rows);
    ViewerBench bench;
    Open(bench, bench.write(QStringLiteral("reads.jsonl"), BlockReads(6)));
    // All six rows must be there before the filter is typed; otherwise a row that was never loaded
    // would pass for one filtered out.
    QCOMPARE(bench.window.calls().rowCount(), 6);
    Filter(bench, text);
    QCOMPARE(bench.window.calls().rowCount(), rows);
}

void MonitorViewerTest::theDetailFollowsTheSelectionThatRemains()
{
    ViewerBench bench;
    Open(bench, bench.write(QStringLiteral("reads.jsonl"), BlockReads(6)));
    auto &table = bench.control<QTableView>("tblCalls");
    // The cell's rectangle is in viewport coordinates and is kept for the second click below:
    // after the filter the same spot holds another call.
    const QRect first = table.visualRect(table.model()->index(0, CallTable::EntryPoint));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, first.center());
    auto &detail = bench.control<QPlainTextEdit>("txtDetail");
    // The comma after the number ends it, so that seq 1 is not taken for the beginning of a longer
    // number.
    QVERIFY(detail.toPlainText().contains(QStringLiteral("\"seq\":1,")));
    // The first call succeeded: the filter hides it, and the detail no longer shows it.
    Filter(bench, QStringLiteral("0x7030"));
    QCOMPARE(table.model()->rowCount(), 2);
    QCOMPARE(detail.toPlainText(), QString());
    // Seq 3 and 6 remain, so the place where seq 1 was clicked now belongs to seq 3.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, first.center());
    QVERIFY(detail.toPlainText().contains(QStringLiteral("\"seq\":3,")));
}

void MonitorViewerTest::aFileThatIsNoTraceIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    // %1 stands for the path in native form, filled in by the test. The message is compared by its
    // beginning only, so what follows these words is left open.
    QTest::newRow("text") << "text"
                          << "%1 is no call trace: its first line is no JSON object";
    // The first line parses as a JSON object but has none of a trace line's keys, which must be
    // told apart from a line that is no JSON. The text stops at the bracket, so the reason given
    // inside it is not compared.
    QTest::newRow("JSON of something else")
        << "json"
        << "%1 is no call trace: its first line is no trace line (";
#if !defined(_WIN32)
    // Reading /dev/zero never reaches an end or a line break, so it has to be refused by its file
    // type and not by what it contains.
    QTest::newRow("a device") << "/dev/zero"
                              << "%1 is not a regular file";
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, and here
    // nobody does: a check made only after the open could hang the window.
    QTest::newRow("a FIFO") << "fifo"
                            << "%1 is not a regular file";
#endif
}

void MonitorViewerTest::aFileThatIsNoTraceIsNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    ViewerBench bench;
    const QString trace = bench.write(QStringLiteral("reads.jsonl"), BlockReads(2));
    Open(bench, trace);
    // For the device the kind is itself the path; the other kinds replace it with a file made in
    // the bench's folder.
    QString path = kind;
    if (kind == u"text")
        path = bench.write(QStringLiteral("notes.txt"), "a note\nand another\n");
    else if (kind == u"json")
        path = bench.write(QStringLiteral("other.jsonl"), "{\"name\":\"x\"}\n");
#if !defined(_WIN32)
    else if (kind == u"fifo") {
        path = bench.folder.filePath(QStringLiteral("fifo"));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
#endif
    Open(bench, path);
    // Exactly one box, which also shows that opening the good trace before it raised none.
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    QVERIFY2(bench.presenter.boxes[0].text.startsWith(said.arg(QDir::toNativeSeparators(path))),
             qPrintable(bench.presenter.boxes[0].text));
    // The trace shown before stays.
    QCOMPARE(bench.window.calls().path(), trace);
    QCOMPARE(bench.window.calls().rowCount(), 2);
}

void MonitorViewerTest::linesThatAreNoTraceLinesAreCounted()
{
    ViewerBench bench;
    Open(bench, bench.write(QStringLiteral("mixed.jsonl"),
                            BlockReads(2) + "a line of another program\n\n{\"x\":1}\n" +
                                BlockReads(1, 3)));
    // BlockReads(2) gives seq 1 and 2 and BlockReads(1, 3) gives seq 3. The strange lines between
    // them do not end the reading.
    QCOMPARE(bench.window.calls().rowCount(), 3);
    // Three lines lie between the calls, but two are counted: the text and the object without a
    // trace line's keys. The empty line is not reported.
    QCOMPARE(bench.control<QLabel>("lblCalls").text(),
             QStringLiteral("3 calls shown of 3; 2 lines that are no trace lines passed over"));
    // Strange lines after a good first line are told in the label alone; a file whose first line
    // is wrong is refused with a box instead.
    QVERIFY(bench.presenter.boxes.empty());
}

void MonitorViewerTest::theWatchGoesOnAfterAReplay()
{
    ViewerBench bench;
    QString error;
    QVERIFY(bench.window.watch().addRow(QStringLiteral("as_zustand_ex6"), 100000, error));
    Open(bench, bench.write(QStringLiteral("reads.jsonl"), BlockReads(3)));
    // The order matters: the first pass starts the watch and stops it at its end, so the second
    // one replays with the watch at rest and shows that a replay does not start it.
    for (const bool watching : {true, false}) {
        if (watching)
            Operator::Click(bench.control<QPushButton>("btnStart"));
        // Checks the state going in, so that the same comparison after the replay proves it was
        // kept or restored.
        QCOMPARE(bench.window.watch().running(), watching);
        Operator::Click(bench.control<QPushButton>("btnReplay"));
        QTRY_VERIFY(!bench.window.replaying());
        QCOMPARE(bench.window.watch().running(), watching);
        if (watching) {
            // Only expected in the pass with a running watch; in the other there is nothing to go
            // on with.
            QCOMPARE(bench.window.statusBar()->currentMessage(),
                     QStringLiteral("The watch goes on after the replay."));
            Operator::Click(bench.control<QPushButton>("btnStop"));
        }
    }
    QVERIFY(bench.presenter.boxes.empty());
}

void MonitorViewerTest::everyInputHasAnAccessibleName()
{
    ViewerBench bench;
    // Goes through all top-level widgets and not just the monitor's window, so that inputs in
    // other windows alive at this moment are held to the same rule.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            // A table's header is a QAbstractItemView too, and an editable combo box holds a
            // QLineEdit. Both count as inputs here and are passed over below by their parent.
            const bool input =
                qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget) ||
                qobject_cast<QAbstractItemView *>(widget) ||
                qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget);
            // Inside a combo box or a view: parts of the named control.
            if (!input || qobject_cast<QAbstractItemView *>(widget->parentWidget()) ||
                qobject_cast<QComboBox *>(widget->parentWidget()) ||
                widget->objectName() == u"qt_scrollarea_viewport")
                continue;
            // The popup list of a combo box sits in a container of its own, so the parent check
            // above does not catch it. Its class is private to Qt and can only be asked for by
            // name.
            if (qobject_cast<QAbstractItemView *>(widget) && widget->inherits("QComboBoxListView"))
                continue;
            QVERIFY2(!widget->accessibleName().isEmpty(),
                     qPrintable(widget->metaObject()->className() + QStringLiteral(" ") +
                                widget->objectName()));
        }
        // The btn prefix picks the program's own buttons and leaves out those Qt makes inside its
        // widgets, such as a table's corner button. Either a text or an accessible name will do,
        // so a button with only an icon needs the latter.
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->isVisibleTo(window) && button->objectName().startsWith(u"btn"))
                QVERIFY2(!button->text().isEmpty() || !button->accessibleName().isEmpty(),
                         qPrintable(button->objectName()));
        }
    }
}

void MonitorViewerTest::theDisplayFilterIsTypedRefusedWhereItIsWrongAndCompleted()
{
    ViewerBench bench;
    Open(bench, bench.write(QStringLiteral("reads.jsonl"), BlockReads(6)));
    CallTable &calls = bench.window.calls();
    auto &field = bench.control<QLineEdit>("txtDisplayFilter");
    auto &refusal = bench.control<QLabel>("lblDisplayFilterError");
    // Replaces the field's text, applies it with Return and waits for the filter to end. A refused
    // text starts no filter that changes the rows, so the same helper serves both cases.
    const auto enter = [&](const QString &text) {
        Operator::Clear(field);
        Operator::Type(field, text);
        QTest::keyClick(&field, Qt::Key_Return);
        QTRY_VERIFY(!calls.filtering());
    };
    enter(QStringLiteral("durationMicros > 30 && failed"));
    // Durations above 30 belong to seq 1, 2 and 3 (60, 50, 40), failures to seq 3 and 6; only seq
    // 3 is both.
    QCOMPARE(calls.rowCount(), 1);
    QCOMPARE(calls.data(calls.index(0, CallTable::Sequence), Qt::DisplayRole).toString(),
             QStringLiteral("3"));
    QVERIFY(refusal.isHidden());

    // Refused: said under the field with its column, the cursor there, the table as it was.
    enter(QStringLiteral("entry == db_raed || run == 1"));
    QVERIFY(refusal.isVisible());
    // "entry == " is nine characters long, so the unknown name starts at column 10 counted from 1.
    // The cursor position below counts from 0 and is 9 for the same place.
    QVERIFY2(refusal.text().startsWith(QStringLiteral("column 10: db_raed is no field")),
             qPrintable(refusal.text()));
    QCOMPARE(field.cursorPosition(), 9);
    QVERIFY(field.hasFocus());
    // Still the one row of the filter before: a refused text neither clears the filter nor empties
    // the table.
    QCOMPARE(calls.rowCount(), 1);

    // The names offered as one types, the rest of the text kept.
    Operator::Clear(field);
    // Only the last word is unfinished. The completer has to work on that word and not on the
    // whole text, as a plain QLineEdit completer would.
    Operator::Type(field, QStringLiteral("code == 0 && durationM"));
    QCompleter &completer = *field.findChild<QCompleter *>();
    QTRY_VERIFY(completer.popup()->isVisible());
    QCOMPARE(completer.currentCompletion(), QStringLiteral("durationMicros"));
    // The keys go to the popup because it takes the keyboard while it is open; Down selects the
    // first name and Return accepts it.
    QTest::keyClick(completer.popup(), Qt::Key_Down);
    QTest::keyClick(completer.popup(), Qt::Key_Return);
    QCOMPARE(field.text(), QStringLiteral("code == 0 && durationMicros"));
    QVERIFY(!completer.popup()->isVisible());
    // Typed without clearing, so it continues the completed text and also shows that the cursor
    // was left at its end.
    Operator::Type(field, QStringLiteral(" >= 50"));
    QTest::keyClick(&field, Qt::Key_Return);
    QTRY_VERIFY(!calls.filtering());
    QVERIFY(refusal.isHidden());
    // Seq 1 and 2 last 60 and 50 and returned 0. The bound is included, or seq 2 would be missing.
    QCOMPARE(calls.rowCount(), 2);
    // An empty field is no display filter.
    enter(QString());
    QCOMPARE(calls.rowCount(), 6);
    QVERIFY(bench.presenter.boxes.empty());
}

void MonitorViewerTest::everyActionIsInTheMenuWithItsShortcut_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    // The action's object name also serves as the row's name, so a failure tells which action it
    // is. The texts arrive as UTF-8 and become QStrings, which the ellipsis in the captions relies
    // on.
    const auto row = [](const char *menu, const char *action, const char *caption,
                        const char *shortcut) {
        QTest::newRow(action) << menu << action << caption << shortcut;
    };
    // Within the rows of one menu the underlined letters all differ, so that a letter picks one
    // action directly. A new row should keep to that: with two alike, Qt only moves the highlight
    // between them.
    row("menuFile", "actOpenTrace", "&Open trace…", "Ctrl+O");
    row("menuFile", "actFollowTrace", "&Follow trace…", "");
    row("menuFile", "actSaveWatch", "&Save watch rows…", "Ctrl+S");
    row("menuFile", "actLoadWatch", "&Load watch rows…", "Ctrl+L");
    row("menuFile", "actExportCsv", "&Export CSV…", "Ctrl+E");
    row("menuFile", "actQuit", "&Quit", "Ctrl+Q");
    row("menuView", "actFollowNewest", "&Follow the newest call", "");
    row("menuView", "actWatchCalls", "The &watch's calls", "");
    row("menuWatch", "actStart", "&Start", "F5");
    row("menuWatch", "actStop", "S&top", "Shift+F5");
    row("menuWatch", "actAddRow", "&Add row…", "Ctrl+N");
    row("menuWatch", "actRemoveRow", "&Remove row", "");
    row("menuTrace", "actFilter", "&Filter", "Ctrl+F");
    row("menuTrace", "actReplay", "&Replay", "Ctrl+R");
    row("menuTrace", "actStatistics", "&Statistics", "Ctrl+3");
    row("menuTrace", "actStopWork", "Sto&p", "Esc");
    row("menuHelp", "actAbout", "&About K4 Monitor", "");
}

void MonitorViewerTest::everyActionIsInTheMenuWithItsShortcut()
{
    QFETCH(QString, menu);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    ViewerBench bench;
    auto &found = *bench.window.findChild<QAction *>(action);
    QCOMPARE(found.text(), caption);
    // toString gives the portable form by default, so "Ctrl+O" is compared alike on each platform
    // and in each language.
    QCOMPARE(found.shortcut().toString(), shortcut);
    // The action has to be an entry of the named menu itself; one that sits in a submenu would not
    // be found here.
    QVERIFY(bench.window.findChild<QMenu *>(menu)->actions().contains(&found));
    QStringList titles;
    for (QAction *top : bench.window.menuBar()->actions())
        titles.append(top->text());
    QCOMPARE(titles, (QStringList{"&File", "&View", "&Watch", "&Trace", "&Help"}));
}

void MonitorViewerTest::theMenuAndTheShortcutsDoWhatTheyName()
{
    ViewerBench bench;
    MonitorWindow &window = bench.window;
    // Different numbers of calls, 2 and 5, so that the row count tells which of the two traces is
    // shown.
    const QString first = bench.write(QStringLiteral("first.jsonl"), BlockReads(2));
    const QString second = bench.write(QStringLiteral("second.jsonl"), BlockReads(5));

    // Ctrl+O, and the File menu by its underlined letters.
    bench.files.append(first);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(window.calls().path(), first);
    bench.files.append(second);
    // Alt+F opens the File menu by its mnemonic. The next key must go to the menu, and only once
    // it is visible.
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    QMenu &file = *window.findChild<QMenu *>(QStringLiteral("menuFile"));
    QTRY_VERIFY(file.isVisible());
    QTest::keyClick(&file, Qt::Key_O);
    QTRY_COMPARE(window.calls().path(), second);
    QCOMPARE(window.calls().rowCount(), 5);
    // Open recent: the latest first; the first trace again.
    QMenu &recent = *window.findChild<QMenu *>(QStringLiteral("menuRecent"));
    QCOMPARE(recent.actions().size(), 2);
    QCOMPARE(recent.actions()[0]->text(),
             QStringLiteral("&1 %1").arg(QDir::toNativeSeparators(second)));
    // Nothing is queued in `files` now, so the path can only come from the menu's entry and not
    // from the file dialog.
    recent.actions()[1]->trigger();
    QCOMPARE(window.calls().path(), first);

    // Ctrl+F: the display filter's field, ready to type into.
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    auto &field = bench.control<QLineEdit>("txtDisplayFilter");
    QVERIFY(field.hasFocus());
    QTest::keyClicks(&field, QStringLiteral("seq == 2"));
    QTest::keyClick(&field, Qt::Key_Return);
    QTRY_COMPARE(window.calls().rowCount(), 1);

    // F5 starts the watch, Shift+F5 stops it.
    QString error;
    QVERIFY(window.watch().addRow(QStringLiteral("as_zustand_ex6"), 100000, error));
    QTest::keyClick(&window, Qt::Key_F5);
    QVERIFY(window.watch().running());
    // While the watch runs, its start action is disabled, so F5 cannot start it a second time.
    QVERIFY(!window.findChild<QAction *>(QStringLiteral("actStart"))->isEnabled());
    QTest::keyClick(&window, Qt::Key_F5, Qt::ShiftModifier);
    QVERIFY(!window.watch().running());

    // Ctrl+E exports what is shown.
    const QString csv = bench.folder.filePath(QStringLiteral("shown.csv"));
    bench.files.append(csv);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    // The export may still be writing when the key press returns; the file is complete only once
    // exporting() is false.
    QTRY_VERIFY(!window.exporting());
    QFile exported(csv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    // The filter seq == 2 from above is still in force: one line end for the row it left and one
    // for a line besides it. An export of the whole trace would give more.
    QCOMPARE(exported.readAll().count('\n'), 2);

    // View, Columns: a column hidden and shown again.
    auto &column =
        *window.findChild<QAction *>(QStringLiteral("actColumn%1").arg(CallTable::Inputs));
    column.trigger();
    QVERIFY(bench.control<QTableView>("tblCalls").isColumnHidden(CallTable::Inputs));
    column.trigger();
    QVERIFY(!bench.control<QTableView>("tblCalls").isColumnHidden(CallTable::Inputs));

    // Help, About: the version and the library in use, through the presenter.
    QVERIFY(bench.presenter.boxes.empty());
    // No box was shown up to here, so the one that About raises is the first and can be read at
    // index 0.
    window.findChild<QAction *>(QStringLiteral("actAbout"))->trigger();
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(bench.presenter.boxes[0].title, QStringLiteral("About K4 Monitor"));
    QVERIFY2(bench.presenter.boxes[0].text.startsWith(
                 QStringLiteral("K4 Monitor %1\n").arg(k4::ProgramVersion())),
             qPrintable(bench.presenter.boxes[0].text));
    QVERIFY(bench.presenter.boxes[0].text.contains(QStringLiteral("Library: ")));

    // Ctrl+Q ends the window.
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!window.isVisible());
}

void MonitorViewerTest::aTraceNamedOnTheCommandLineIsShown()
{
    // What main does with k4monitor FILE.
    ViewerBench bench;
    // Opens by path without the file chooser; the result tells whether the trace was taken.
    QVERIFY(bench.window.openTrace(bench.write(QStringLiteral("given.jsonl"), BlockReads(3))));
    QCOMPARE(bench.control<QTabWidget>("tabs").currentWidget(),
             bench.window.findChild<QWidget *>(QStringLiteral("tabCalls")));
    QCOMPARE(bench.window.calls().rowCount(), 3);
}

void MonitorViewerTest::aClickOnAHeaderSortsByItsColumn()
{
    ViewerBench bench;
    // Durations 60, 50, ... 10 µs; the third and the sixth failed with 0x7030.
    Open(bench, bench.write(QStringLiteral("reads.jsonl"), BlockReads(6)));
    QAbstractItemModel &table = *bench.control<QTableView>("tblCalls").model();
    // Has a side effect: each call is a real click, so the expected orders below depend on the
    // clicks before them. A first click on a column sorts upwards, the next on the same column
    // turns it round.
    const auto sorted = [&](int column, const char *order) {
        ClickHeader(bench, column);
        return Sequences(table) == QString::fromLatin1(order).split(u' ');
    };
    QVERIFY(sorted(CallTable::Duration, "6 5 4 3 2 1"));
    QHeaderView &header = *bench.control<QTableView>("tblCalls").horizontalHeader();
    QVERIFY(header.isSortIndicatorShown());
    QCOMPARE(header.sortIndicatorSection(), int(CallTable::Duration));
    QVERIFY(sorted(CallTable::Duration, "1 2 3 4 5 6")); // the second click: the other way
    // Code 0 comes before 0x7030, and within each code the calls keep the trace's order: 1 2 4 5,
    // then 3 6.
    QVERIFY(sorted(CallTable::Code, "1 2 4 5 3 6"));
    QVERIFY(sorted(CallTable::EntryPoint, "1 2 3 4 5 6")); // equal keys keep the trace's order
    QVERIFY(sorted(CallTable::Time, "1 2 3 4 5 6"));
    QVERIFY(sorted(CallTable::Time, "6 5 4 3 2 1"));
    QVERIFY(sorted(CallTable::Sequence, "1 2 3 4 5 6"));
    // The inputs have no order; the rows keep theirs.
    ClickHeader(bench, CallTable::Inputs);
    QCOMPARE(bench.window.statusBar()->currentMessage(),
             QStringLiteral("The inputs are not sorted: filter them instead."));
    // Sequence was sorted upwards before the click on Inputs. That this click turns it round shows
    // that the refused one left the column and direction of the sort alone.
    QVERIFY(sorted(CallTable::Sequence, "6 5 4 3 2 1"));

    // A sort holds across filters.
    ClickHeader(bench, CallTable::Duration);
    auto &field = bench.control<QLineEdit>("txtDisplayFilter");
    Operator::Type(field, QStringLiteral("failed"));
    QTest::keyClick(&field, Qt::Key_Return);
    // The filter may be done while its rows are still being sorted, so both have to be at rest
    // before the order is read.
    QTRY_VERIFY(!bench.window.calls().filtering() && !bench.window.calls().sorting());
    // The failed calls last 10 (seq 6) and 40 (seq 3), so by duration 6 comes first, against the
    // trace's order.
    QCOMPARE(Sequences(table), (QStringList{"6", "3"}));
    Operator::Clear(field);
    QTest::keyClick(&field, Qt::Key_Return);
    QTRY_VERIFY(!bench.window.calls().filtering() && !bench.window.calls().sorting());
    QCOMPARE(Sequences(table).join(u' '), QStringLiteral("6 5 4 3 2 1"));
    QVERIFY(bench.presenter.boxes.empty());
}

void MonitorViewerTest::aLongSortShowsItsProgressAndStops()
{
    ViewerBench bench;
    // More than the first slice of the sort or the filter can take on a fast machine.
    constexpr int kCalls = 150000;
    Open(bench, bench.write(QStringLiteral("many.jsonl"), BlockReads(kCalls)));
    CallTable &calls = bench.window.calls();
    QAbstractItemModel &table = *bench.control<QTableView>("tblCalls").model();
    auto &header = *bench.control<QTableView>("tblCalls").horizontalHeader();
    const QPoint duration(header.sectionViewportPosition(CallTable::Duration) + 5,
                          header.height() / 2);
    // Not done with ClickHeader, which waits until the sort is over: here the sort has to be
    // caught while it runs.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, duration);
    QVERIFY(calls.sorting());
    auto &bar = bench.control<QProgressBar>("barCalls");
    QVERIFY(bar.isVisible());
    QVERIFY2(bar.text().startsWith(QStringLiteral("sorting: ")), qPrintable(bar.text()));
    // Stopped by Esc: the rows keep the order they had.
    QTest::keyClick(&bench.control<QTableView>("tblCalls"), Qt::Key_Escape);
    QVERIFY(!calls.sorting());
    QVERIFY(bar.isHidden());
    QCOMPARE(table.rowCount(), kCalls);
    QCOMPARE(table.data(table.index(0, CallTable::Sequence)).toString(), QStringLiteral("1"));
    // The stopped sort took no effect, so the header must not show an arrow for an order the rows
    // do not have.
    QVERIFY(!header.isSortIndicatorShown());
    QCOMPARE(bench.window.statusBar()->currentMessage(),
             QStringLiteral("The sort was stopped by the operator; the rows keep the order they "
                            "had."));
    // The display filter in the same slices, stopped the same way.
    auto &field = bench.control<QLineEdit>("txtDisplayFilter");
    Operator::Type(field, QStringLiteral("inputs.blockNumber == 3 && durationMicros > 10"));
    QTest::keyClick(&field, Qt::Key_Return);
    QVERIFY(calls.filtering());
    QVERIFY2(bar.text().startsWith(QStringLiteral("filtering: ")), qPrintable(bar.text()));
    QTest::keyClick(&field, Qt::Key_Escape);
    QVERIFY(!calls.filtering());
    QVERIFY(calls.filteredRows() < kCalls);
    // The display filter has to be gone before the next sort, which is checked against all 150000
    // rows.
    Operator::Clear(field);
    QTest::keyClick(&field, Qt::Key_Return);
    QTRY_VERIFY(!calls.filtering());
    // Sorted whole: the quickest first.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, duration);
    QTRY_VERIFY_WITH_TIMEOUT(!calls.sorting(), 60000);
    QCOMPARE(table.rowCount(), kCalls);
    // Durations fall by 10 with each call, from 1500000 for the first to 10 for the last, so the
    // upward order is the trace reversed.
    QCOMPARE(table.data(table.index(0, CallTable::Sequence)).toString(), QString::number(kCalls));
    QCOMPARE(table.data(table.index(kCalls - 1, CallTable::Sequence)).toString(),
             QStringLiteral("1"));
    // A filter given while a sort runs: its rows, sorted (by code: all of one, in the trace's
    // order).
    const QPoint code(header.sectionViewportPosition(CallTable::Code) + 5, header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, code);
    QVERIFY(calls.sorting());
    Operator::Type(field, QStringLiteral("failed"));
    QTest::keyClick(&field, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!calls.filtering() && !calls.sorting(), 60000);
    // Every third call fails and 150000 divides evenly by three: 50000 rows, from seq 3 to seq
    // 150000. They share one code, so a stable sort leaves them in the trace's order.
    QCOMPARE(table.rowCount(), kCalls / 3);
    QCOMPARE(table.data(table.index(0, CallTable::Sequence)).toString(), QStringLiteral("3"));
    QCOMPARE(table.data(table.index(kCalls / 3 - 1, CallTable::Sequence)).toString(),
             QString::number(kCalls));
    QVERIFY(bench.presenter.boxes.empty());
}

void MonitorViewerTest::theFirstScreensColumnsAreNotCut()
{
    ViewerBench bench;
    // The numbers run from 9999990 to 10000029 and gain an eighth digit at the eleventh row, so a
    // width measured on the first row alone would be too small.
    Open(bench, bench.write(QStringLiteral("late.jsonl"), BlockReads(40, 9999990)));
    auto &view = bench.control<QTableView>("tblCalls");
    QAbstractItemModel &table = *view.model();
    const QFontMetrics metrics(view.font());
    for (const int column : {CallTable::Sequence, CallTable::Time, CallTable::Code}) {
        // Only rows that begin inside the viewport are measured: the first screen, as the name
        // says.
        for (int row = 0; row < 40 && view.rowViewportPosition(row) < view.viewport()->height();
             ++row) {
            const QString text = table.data(table.index(row, column)).toString();
            QVERIFY2(metrics.horizontalAdvance(text) < view.columnWidth(column),
                     qPrintable(QStringLiteral("%1 in a column %2 wide")
                                    .arg(text)
                                    .arg(view.columnWidth(column))));
        }
    }
}

void MonitorViewerTest::theWatchsHexIsNotCut()
{
    ViewerBench bench;
    std::vector<std::uint8_t> bytes(16);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t(0xa0));
    // Scripted before the watch starts, so that its first call already finds this answer: the 16
    // bytes 0xa0 to 0xaf.
    bench.library.script("db_read_ex6", {ScriptedAnswer(0, bytes, 16)});
    QString error;
    QVERIFY(
        bench.window.watch().addRow(QStringLiteral("db_read_ex6 bn=1 amount=16"), 100000, error));
    Operator::Click(bench.control<QPushButton>("btnStart"));
    WatchTable &watch = bench.window.watch();
    // The Hex cell is read only after one call has been counted; before that there is no answer to
    // show.
    QTRY_COMPARE(watch.data(watch.index(0, WatchTable::Calls), Qt::DisplayRole).toString(),
                 QStringLiteral("1"));
    Operator::Click(bench.control<QPushButton>("btnStop"));
    auto &view = bench.control<QTableView>("tblWatch");
    const QString hex = watch.data(watch.index(0, WatchTable::Hex), Qt::DisplayRole).toString();
    // Two digits for each of the 16 bytes and no separators. This also makes sure that the width
    // below is measured on the whole text and not on a shortened one.
    QCOMPARE(hex.size(), 32);
    QVERIFY2(QFontMetrics(view.font()).horizontalAdvance(hex) < view.columnWidth(WatchTable::Hex),
             qPrintable(QString::number(view.columnWidth(WatchTable::Hex))));
}

void MonitorViewerTest::followingKeepsTheNewestCallInViewUnlessScrolledAway()
{
    ViewerBench bench;
    const QString trace = bench.write(QStringLiteral("growing.jsonl"), BlockReads(100));
    bench.files.append(trace);
    Operator::Click(bench.control<QPushButton>("btnFollow"));
    auto &view = bench.control<QTableView>("tblCalls");
    QScrollBar &scroll = *view.verticalScrollBar();
    // The view has to stand at its end when the new calls arrive, since following scrolls on only
    // from there.
    view.scrollToBottom();
    QFile file(trace);
    QVERIFY(file.open(QIODevice::Append));
    file.write(BlockReads(50, 101));
    // QFile buffers what is written; without the flush the lines could stay in this process and
    // the follower would find no new rows.
    file.flush();
    QTRY_COMPARE(view.model()->rowCount(), 150);
    // Compared with the maximum of the moment, which grows with the 50 new rows: a view that kept
    // its old position would no longer be at the end.
    QTRY_COMPARE(scroll.value(), scroll.maximum());
    // Scrolled away: the view stays where the operator put it.
    scroll.setValue(0);
    file.write(BlockReads(50, 151));
    file.flush();
    // The tick of the follow that took the rows is the one that would have scrolled.
    QTRY_COMPARE(view.model()->rowCount(), 200);
    QCOMPARE(scroll.value(), 0);
}

// Widgets need a QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(MonitorViewerTest)
#include "tst_monitor_viewer.moc"
