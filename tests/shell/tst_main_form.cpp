/*
 * Tests the K4 Test window program from start-up to its end: the main window, its menu and
 * dialogs, the message boxes, and how the communication library is chosen and loaded. Tests of the
 * program build a fresh Program on a FakeLibrary, whose recorded calls they compare, and a
 * RecordingPresenter, whose recorded boxes they read. Tests of real boxes use QtMessagePresenter,
 * which blocks while its box is open. They therefore queue a zero timer before the blocking call;
 * it fires inside the box's own event loop, notes what is on screen and answers the box. The
 * loading tests work on temporary or made-up folders instead.
 */
#include "DialogRegistry.h"
#include "HostClient.h"
#include "LibraryBinding.h"
#include "LibrarySearch.h"
#include "Program.h"
#include "QtMessagePresenter.h"
#include "TestBench.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>

#include <functional>

// Qt Test runs the private slots in the order declared here, and runs a slot once for each row of
// the slot of the same name with _data appended. Moving a declaration changes the order of the
// run.
class MainFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startUpMakesOneSilentLookup_data();
    void startUpMakesOneSilentLookup();
    void captionIsSetBeforeTheWindowIsShown_data();
    void captionIsSetBeforeTheWindowIsShown();
    void theSimulatorIsLookedForOnlyInItsOwnFolders();
    void menuHoldsEveryCommandInOrder();
    void clientAreaAndPlace();
    void everyCommandOpensItsDialogModallyOwnedByTheMainWindow_data();
    void everyCommandOpensItsDialogModallyOwnedByTheMainWindow();
    void messageBoxHasNoIconAnOkButtonAndTheTitle();
    void messageBoxIsWideEnoughForItsTitle_data();
    void messageBoxIsWideEnoughForItsTitle();
    void longTextWithoutBlanksWrapsInItsBox();
    void copiesOfALongTextAreExact();
    void missingLibraryIsExplainedInOneBox();
    void aMissingSimulatorNamesItsFolders();
    void aLibraryFileNamedIsLoadedAlone_data();
    void aLibraryFileNamedIsLoadedAlone();
    void missingLibraryBoxKeepsItsCommandOnOneLine_data();
    void missingLibraryBoxKeepsItsCommandOnOneLine();
    // Last: it runs the application's event loop to its end.
    void closingTheMainWindowWithHiddenDialogsEndsTheProgram();
};

void MainFormTest::startUpMakesOneSilentLookup_data()
{
    // The code that the scripted library answers to the lookup. Start-up has to go the same way
    // for success, positive codes and a negative one.
    QTest::addColumn<int>("result");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("28720") << 28720;
    QTest::newRow("-1") << -1;
}

void MainFormTest::startUpMakesOneSilentLookup()
{
    QFETCH(int, result);
    FakeLibrary library;
    RecordingPresenter presenter;
    // The answer is scripted before the Program exists, because its constructor already makes the
    // call.
    library.script("GetErrorMessage_ex6", {{result, std::vector<std::uint8_t>(256, 'x'), {}}});

    Program program(library, presenter);

    QCOMPARE(library.calls.size(), std::size_t(1));
    QCOMPARE(library.calls[0].entryPoint, std::string("GetErrorMessage_ex6"));
    // The arguments are the code asked about, 0, and the length of the text buffer, 256.
    QCOMPARE(library.calls[0].values, (std::vector<std::int64_t>{0, 256}));
    // The buffer is recorded as it was handed over, all zero, not with the x bytes of the scripted
    // answer.
    QCOMPARE(library.calls[0].bytes, std::vector<std::uint8_t>(256, 0));
    QVERIFY(presenter.boxes.empty());
    // The lookup's own code is not kept as a result: in the row 28720, too, the last result reads
    // 0.
    QCOMPARE(program.results().lastResult(), 0);
    for (const char *command : {"Load", "DB_Read", "BitTest"})
        QVERIFY(program.mainForm().command(command).isEnabled());
}

void MainFormTest::captionIsSetBeforeTheWindowIsShown_data()
{
    QTest::addColumn<k4::LibraryKind>("controller");
    QTest::addColumn<QString>("libraryFile");
    QTest::addColumn<QString>("caption");
    QTest::newRow("real") << k4::LibraryKind::Real << QString()
                          << QStringLiteral("VELMORA K4 v6.0");
    QTest::newRow("simulated") << k4::LibraryKind::Simulated << QString()
                               << QStringLiteral("VELMORA K4 v6.0 (simulated controller)");
    // The path is made absolute and clean here, so that the caption expected below can be compared
    // with it letter by letter. No such file has to exist, since the test passes in a FakeLibrary.
    const QString named = QDir::cleanPath(
        QDir::temp().absoluteFilePath(QStringLiteral("v2/") + k4::LibrarySearch::fileName()));
    QTest::newRow("a file named") << k4::LibraryKind::Real << named
                                  << QStringLiteral("VELMORA K4 v6.0 - ") +
                                         QDir::toNativeSeparators(named);
}

void MainFormTest::captionIsSetBeforeTheWindowIsShown()
{
    QFETCH(k4::LibraryKind, controller);
    QFETCH(QString, libraryFile);
    QFETCH(QString, caption);
    FakeLibrary library;
    RecordingPresenter presenter;
    Program program(library, presenter, controller, libraryFile);
    MainForm &window = program.mainForm();
    // Nothing has called show() yet, so the caption checked next was set while the program was
    // being built.
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowTitle(), caption);
    QCOMPARE(window.objectName(), QStringLiteral("MainForm"));
}

void MainFormTest::theSimulatorIsLookedForOnlyInItsOwnFolders()
{
    const LibraryChoice real = ChooseLibrary(QStringLiteral("/opt/k4/bin"), k4::LibraryKind::Real);
    // From the program's folder /opt/k4/bin come that folder itself and lib beside it, in this
    // order.
    QCOMPARE(real.search.folders,
             (QStringList{QStringLiteral("/opt/k4/bin"), QStringLiteral("/opt/k4/lib")}));
    QVERIFY(real.search.systemSearchPath);

    const LibraryChoice simulated =
        ChooseLibrary(QStringLiteral("/opt/k4/bin"), k4::LibraryKind::Simulated);
    QCOMPARE(simulated.search.folders,
             (QStringList{QStringLiteral("/opt/k4/bin/simulator"),
                          QStringLiteral("/opt/k4/lib/k4test/simulator")}));
    // The simulator goes by the same file name as the real library, so a search of the system's
    // path could load the real one in its place.
    QVERIFY(!simulated.search.systemSearchPath);
    QCOMPARE(simulated.controller, k4::LibraryKind::Simulated);
}

void MainFormTest::menuHoldsEveryCommandInOrder()
{
    FakeLibrary library;
    RecordingPresenter presenter;
    Program program(library, presenter);

    // The bar's entries; a drop-down lists its commands after a colon. Each caption reads as its
    // name, with one letter underlined, a letter of its own among its neighbours.
    const auto captionsOf = [](const QList<QAction *> &actions, const QStringList &names) {
        // Letters are gathered for one call, thus for one menu or the bar. The same letter may
        // serve again in another menu.
        QStringList letters;
        // The names run parallel to the actions, index by index. A check that fails in here leaves
        // just the lambda; the test is marked as failed but goes on.
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const QString text = actions[i]->text();
            QCOMPARE(text.count(u'&'), 1);
            QCOMPARE(QString(text).remove(u'&'), names[i]);
            // Qt derives the icon text from the caption by dropping the mnemonic mark, unless one
            // is set by hand.
            QCOMPARE(actions[i]->iconText(), names[i]);
            // A caption "&Load" would give Alt+L here; one without a usable mark gives an empty
            // string, which the next check refuses.
            const QString letter = QKeySequence::mnemonic(text).toString();
            QVERIFY2(!letter.isEmpty() && !letters.contains(letter), qPrintable(text));
            letters << letter;
        }
    };
    QStringList entries, names;
    QStringList allCommands;
    for (QAction *entry : program.mainForm().menuBar()->actions()) {
        // An entry without a drop-down is a command itself. One with a drop-down is not, and adds
        // the commands of its menu further down.
        if (!entry->menu())
            allCommands << entry->objectName();
        QString line = entry->menu() ? entry->menu()->objectName() : entry->objectName();
        names << line;
        if (QMenu *menu = entry->menu()) {
            QStringList commands;
            for (QAction *command : menu->actions())
                commands << command->objectName();
            captionsOf(menu->actions(), commands);
            allCommands << commands;
            // A menu named Read that holds DB_Read and field_read becomes "Read: DB_Read
            // field_read", so one comparison covers the grouping as well as the order.
            line += QStringLiteral(": ") + commands.join(u' ');
        }
        entries << line;
    }
    captionsOf(program.mainForm().menuBar()->actions(), names);
    QCOMPARE(entries, (QStringList{"Load", "Unload", "Read: DB_Read field_read",
                                   "Write: DB_Write field_write", "AGInfo", "DB_BUCH",
                                   "DIAG: BST_DIAG DIAG_BUF BST_STAT", "Bit: SetBit BitTest"}));
    // Each command opens a dialog of the registry, and each dialog has its command.
    QCOMPARE(UncoveredCommands(allCommands), QString());
}

void MainFormTest::clientAreaAndPlace()
{
    FakeLibrary library;
    RecordingPresenter presenter;
    Program program(library, presenter);
    MainForm &window = program.mainForm();
    window.show();
    // Positions on the screen are reliable only once the window system has shown the window.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The area below the menu bar has that corner; the menu bar lies above it.
    QCOMPARE(window.centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(438, 134));
    QCOMPARE(window.centralWidget()->size(), QSize(394, 258));
    // The height of the menu bar depends on style and font, so it is measured. With a bar 22 high,
    // the window's area inside its frame would start at 134 - 22 = 112.
    QCOMPARE(window.geometry().top(), 134 - window.menuBar()->height());
}

void MainFormTest::everyCommandOpensItsDialogModallyOwnedByTheMainWindow_data()
{
    QTest::addColumn<QString>("command");
    // The object name and the title of the dialog are listed because neither follows from the
    // command by a rule: AGInfo opens AG_INFO_FRM with the title "AG Infos".
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Load") << "Load"
                          << "LOAD_FRM"
                          << "Load";
    QTest::newRow("Unload") << "Unload"
                            << "UNLOAD_FRM"
                            << "Unload";
    QTest::newRow("DB_Read") << "DB_Read"
                             << "DB_READ_FRM"
                             << "DB Read";
    QTest::newRow("field_read") << "field_read"
                                << "FIELD_READ_FRM"
                                << "FIELD_READ";
    QTest::newRow("DB_Write") << "DB_Write"
                              << "DB_WRITE_FRM"
                              << "DB Write";
    QTest::newRow("field_write") << "field_write"
                                 << "FIELD_WRITE_FRM"
                                 << "FIELD_WRITE";
    QTest::newRow("AGInfo") << "AGInfo"
                            << "AG_INFO_FRM"
                            << "AG Infos";
    QTest::newRow("DB_BUCH") << "DB_BUCH"
                             << "DB_BUCH_FRM"
                             << "DB Buch";
    QTest::newRow("BST_DIAG") << "BST_DIAG"
                              << "BST_DIAG_FRM"
                              << "Baustein Diagnose";
    QTest::newRow("DIAG_BUF") << "DIAG_BUF"
                              << "DIAG_BUF_FRM"
                              << "Read DIAG-Buffer";
    QTest::newRow("BST_STAT") << "BST_STAT"
                              << "BST_STAT_FRM"
                              << "Baustein Stats";
    QTest::newRow("SetBit") << "SetBit"
                            << "SETBIT_FRM"
                            << "SetBit";
    QTest::newRow("BitTest") << "BitTest"
                             << "BITTEST_FRM"
                             << "mb_BitTest";
}

void MainFormTest::everyCommandOpensItsDialogModallyOwnedByTheMainWindow()
{
    QFETCH(QString, command);
    QFETCH(QString, form);
    QFETCH(QString, caption);
    FakeLibrary library;
    RecordingPresenter presenter;
    Program program(library, presenter);
    MainForm &window = program.mainForm();
    window.show();

    QString seen;
    // Triggering the command blocks in the dialog's event loop, so the look at the dialog is
    // queued beforehand and runs inside that loop. Without a modal dialog, seen stays empty and
    // the comparison fails.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // For Load this gives "LOAD_FRM|Load|o". The last letter is o if the main window is the
        // dialog's parent, else a dash.
        seen = modal->objectName() + u'|' + modal->windowTitle() + u'|' +
               (modal->parentWidget() == &window ? u'o' : u'-');
        // Closing the dialog ends its loop and lets trigger() return.
        modal->close();
    });
    program.mainForm().command(command.toLatin1().constData()).trigger();

    QCOMPARE(seen, form + u'|' + caption + QStringLiteral("|o"));
    // The one call is the lookup made at start-up.
    QCOMPARE(library.calls.size(), std::size_t(1)); // opening a dialog calls nothing
}

void MainFormTest::closingTheMainWindowWithHiddenDialogsEndsTheProgram()
{
    FakeLibrary library;
    RecordingPresenter presenter;
    Program program(library, presenter);
    MainForm &window = program.mainForm();
    window.show();
    // The dialog is shown and hidden once so that it exists as a window when the main window
    // closes. Qt ends the event loop when the last visible window closes, and a hidden dialog must
    // not hold that up.
    QDialog &dialog = program.form("AGInfo").window(&window);
    dialog.show();
    dialog.hide();

    // Queued, because the close has to happen while exec() is running.
    QTimer::singleShot(0, &window, &QWidget::close);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); }); // the program did not end
    // The loop returns 0 when it ends by itself and 99 when the timer had to stop it, so a program
    // that hangs fails here after five seconds.
    QCOMPARE(QApplication::exec(), 0);
}

void MainFormTest::messageBoxHasNoIconAnOkButtonAndTheTitle()
{
    QtMessagePresenter presenter;
    QString seen;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Title and text are put in together, in one pass, so that a percent sign in one cannot be
        // taken for a place of the other. The three conditions become 1 or 0.
        seen = QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(box->windowTitle(), box->text())
                   .arg(box->icon() == QMessageBox::NoIcon)
                   .arg(box->buttons().size() == 1 && box->standardButtons() == QMessageBox::Ok)
                   .arg(box->textFormat() == Qt::PlainText);
        box->button(QMessageBox::Ok)->click();
    });
    // The text looks like markup on purpose: shown as rich text it would lose its tags and read as
    // a bold OK.
    presenter.showWithApplicationTitle(QStringLiteral("<b>OK</b>"));
    QCOMPARE(seen, QStringLiteral("K4 Test|<b>OK</b>|1|1|1"));
}

void MainFormTest::messageBoxIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << "K4 Test"
                        << "OK";
    QTest::newRow("failure code") << "0xFFFFFFFF"
                                  << "x";
    QTest::newRow("long title") << "K4 Test: a title much longer than its text"
                                << "1";
}

void MainFormTest::messageBoxIsWideEnoughForItsTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QtMessagePresenter presenter;
    int width = 0, needed = 0;
    // The size is taken while the box is open, since layout and style are settled by then, and the
    // click then lets showMessage() return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        width = box->width();
        // The title in bold, beside at least an icon and two buttons of the title bar's height.
        QFont bold = box->font();
        bold.setBold(true);
        // A title 200 pixels wide in bold under a title bar 24 high needs 200 + 3 * 24 = 272.
        needed = QFontMetrics(bold).horizontalAdvance(title) +
                 3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
        box->button(QMessageBox::Ok)->click();
    });
    presenter.showMessage(title, text);
    // Both widths start at 0 and would satisfy the next check if no box had been seen; this rules
    // that out.
    QVERIFY(needed > 0);
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

namespace {

// Looks at the box that the next message puts up and its text's label, then answers it.
void LookAtTheBox(const std::function<void(QMessageBox &, QLabel &)> &look)
{
    // The function returns before the timer fires, so the callback is captured by value. What the
    // callback itself refers to has to live until the box is answered. Call this before the
    // message is shown, as showing it blocks.
    QTimer::singleShot(0, [look] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // This is the object name that Qt gives the text's label inside a QMessageBox. If it is
        // not found, the box is still answered, so the test fails on its values instead of
        // hanging.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            look(*box, *label);
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

void MainFormTest::longTextWithoutBlanksWrapsInItsBox()
{
    // 308 characters without a blank, where plain word wrap finds no place for a break.
    const QString path = QStringLiteral("/opt/") + QString(300, u'x') + QStringLiteral(".so");
    QtMessagePresenter presenter;
    QRect label, box, screen, lines;
    LookAtTheBox([&](QMessageBox &shown, QLabel &text) {
        label = text.geometry();
        // Where the label draws its lines: a word longer than the label runs out of it.
        lines = text.fontMetrics().boundingRect(QRect(0, 0, label.width(), 100000),
                                                Qt::TextWordWrap, text.text());
        box = shown.geometry();
        screen = shown.screen()->availableGeometry();
    });
    // Blocks until the callback queued above has filled the four rectangles.
    presenter.showMessage(QStringLiteral("K4 Test"),
                          path + QStringLiteral(" could not be loaded."));
    // A rectangle that was not filled in is invalid, which shows that the callback did not run.
    QVERIFY(label.isValid());
    // Every line inside the label, the label inside its box, the box on the screen.
    QVERIFY2(lines.width() <= label.width() && lines.height() <= label.height(),
             qPrintable(QStringLiteral("lines %1x%2, label %3x%4")
                            .arg(lines.width())
                            .arg(lines.height())
                            .arg(label.width())
                            .arg(label.height())));
    // The label's geometry counts from the box's corner, so it is compared with the box's width
    // and not with its place on the screen. right() is the last column inside the label, hence the
    // strict comparison.
    QVERIFY(label.right() < box.width() && box.width() <= screen.width());
}

void MainFormTest::copiesOfALongTextAreExact()
{
    // A path that the box breaks, and a no-break space (0xA0 of the library's code page).
    const QString text = QStringLiteral("cannot open /opt/") + QString(60, u'x') +
                         QStringLiteral(".so:\u00a0Permission denied\nsecond line");
    QtMessagePresenter presenter;
    QString shown, boxCopy, labelCopy, partCopy;
    LookAtTheBox([&](QMessageBox &box, QLabel &label) {
        // Emptied first, so that a copy that does nothing cannot pass with older contents.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&box, QKeySequence::Copy);
        boxCopy = QGuiApplication::clipboard()->text();
        // The label's text holds the zero-width spaces that let the long run break; the copies
        // must come without them.
        shown = label.text();
        // The whole label selected, then a part of the broken run.
        label.setFocus();
        label.setSelection(0, int(label.text().size()));
        QTest::keySequence(&label, QKeySequence::Copy);
        labelCopy = QGuiApplication::clipboard()->text();
        // The selection starts just behind the first x, the first in the whole text. Twenty
        // characters from there are zero-width spaces and x in turn, so the copy has to hold 10 x.
        label.setSelection(int(label.text().indexOf(u'x')) + 1, 20);
        QTest::keySequence(&label, QKeySequence::Copy);
        partCopy = QGuiApplication::clipboard()->text();
    });
    presenter.showMessage(QStringLiteral("K4 Test"), text);
    QVERIFY(shown.contains(QChar(0x200B))); // the box does break the run
    const QString dashes = QStringLiteral("---------------------------\n");
    // The layout is that of Qt's own copy of a message box: title, text and buttons between lines
    // of dashes, with three blanks after the button's caption.
    QCOMPARE(boxCopy, dashes + QStringLiteral("K4 Test\n") + dashes + text + u'\n' + dashes +
                          QStringLiteral("OK   \n") + dashes);
    // The no-break space has to survive too, although Qt's plain text of a document commonly turns
    // it into a blank.
    QCOMPARE(labelCopy, text);
    QCOMPARE(partCopy, QString(10, u'x'));
}

void MainFormTest::missingLibraryIsExplainedInOneBox()
{
    QTemporaryDir empty;
    RecordingPresenter presenter;
    // The empty folder is the sole place to search and the system's path is off, so loading fails
    // whatever is installed on the machine.
    QCOMPARE(RunK4Test(presenter, LibraryChoice{{{empty.path()}, false}}),
             1); // ends at once, not in a loop
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QCOMPARE(presenter.boxes[0].title, QStringLiteral("K4 Test"));
    QVERIFY(presenter.boxes[0].text.contains(k4::LibrarySearch::fileName()));
    QVERIFY(presenter.boxes[0].text.contains(QDir::toNativeSeparators(empty.path())));
    QVERIFY(presenter.boxes[0].text.endsWith(
        QStringLiteral("\n\nTo try K4 Test with its simulated controller instead, start it as:\n"
                       "k4test --simulator")));
}

void MainFormTest::aMissingSimulatorNamesItsFolders()
{
    QTemporaryDir empty;
    RecordingPresenter presenter;
    // ChooseLibrary looks in the subfolder simulator of the folder given, which does not exist
    // here.
    QCOMPARE(RunK4Test(presenter, ChooseLibrary(empty.path(), k4::LibraryKind::Simulated)), 1);
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QVERIFY(presenter.boxes[0].text.contains(k4::LibrarySearch::fileName()));
    QVERIFY(presenter.boxes[0].text.contains(
        QDir::toNativeSeparators(empty.filePath(QStringLiteral("simulator")))));
    // Advice to start with the simulator would be of no use to someone who just did.
    QVERIFY(!presenter.boxes[0].text.contains(QStringLiteral("--simulator")));
}

void MainFormTest::missingLibraryBoxKeepsItsCommandOnOneLine_data()
{
    QTest::addColumn<int>("folderLength");
    // The box as wide as its last paragraph, and at the widest that it grows.
    for (const int length : {10, 40, 65, 100})
        QTest::addRow("folder of %d", length) << length;
}

// The command that the box offers is copied from it whole: no line of the box breaks it.
void MainFormTest::missingLibraryBoxKeepsItsCommandOnOneLine()
{
    QFETCH(int, folderLength);
    RecordingPresenter recorded;
    const QString folder = QStringLiteral("/opt/") + QString(folderLength, u'k');
    // This run is there to get the program's real text for a folder of this length; the same text
    // is then shown in a real box below.
    QCOMPARE(RunK4Test(recorded, LibraryChoice{{{folder}, false}}), 1);
    QCOMPARE(recorded.boxes.size(), std::size_t(1));
    const QString text = recorded.boxes[0].text;
    const QString command = QStringLiteral("k4test --simulator");
    QVERIFY(text.endsWith(command));

    QtMessagePresenter presenter;
    QStringList lines;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The box's lines as its label lays them out.
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        // QTextLayout lays out a single paragraph and does not break at a newline, so the text is
        // split beforehand.
        for (const QString &paragraph : label->text().split(u'\n')) {
            QTextLayout layout(paragraph, label->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // Setting the width decides how much text the line takes, so it comes before the
                // start and length are read.
                line.setLineWidth(label->contentsRect().width());
                // Trimming drops the blank on which a wrapped line ends.
                lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
        box->button(QMessageBox::Ok)->click();
    });
    presenter.showWithApplicationTitle(text);
    // Empty if the timer saw no box; last() needs at least one line.
    QVERIFY(!lines.isEmpty());
    // Had the command been broken at its blank, the last line would be just "--simulator" and
    // would not end with the whole command.
    QVERIFY2(lines.last().endsWith(command), qPrintable(lines.join(u'|')));
}

void MainFormTest::aLibraryFileNamedIsLoadedAlone_data()
{
    QTest::addColumn<k4::LibraryPlace>("place");
    // The library can be loaded in a host or in this process; both have to keep to the file named.
    QTest::newRow("host") << k4::LibraryPlace::Host;
    QTest::newRow("in process") << k4::LibraryPlace::InProcess;
}

void MainFormTest::aLibraryFileNamedIsLoadedAlone()
{
    QFETCH(k4::LibraryPlace, place);
    // A copy of another name in a folder of its own, beside which the simulator is not.
    QTemporaryDir folder;
    // The prefix makes a name that a search by the usual file name would not find, so success
    // shows that the path itself was used.
    const QString copy = folder.filePath(QStringLiteral("other-") + k4::LibrarySearch::fileName());
    QVERIFY(QFile::copy(QStringLiteral(K4_SIMULATOR_PATH), copy));
    LibraryChoice choice{k4::LibrarySearch::forFile(copy)};
    choice.place = place;
    RecordingPresenter presenter;
    const std::unique_ptr<k4::CommunicationLibrary> library =
        LoadCommunicationLibrary(presenter, choice);
    QVERIFY(library);
    QVERIFY(presenter.boxes.empty());
    // The loaded library may be either of two classes. Both tell the path they loaded, but the
    // common interface does not serve for that here, hence the casts.
    const auto *host = dynamic_cast<const k4::HostClient *>(library.get());
    const auto *binding = dynamic_cast<const k4::LibraryBinding *>(library.get());
    QVERIFY(host || binding);
    // Compared as files, so a different spelling of the same path still matches.
    QCOMPARE(QFileInfo(host ? host->path() : binding->path()), QFileInfo(copy));

    // A file that cannot be loaded is named alone with the loader's reason, without folders
    // searched.
    choice.search = k4::LibrarySearch::forFile(folder.filePath(k4::LibrarySearch::fileName()));
    QVERIFY(!LoadCommunicationLibrary(presenter, choice));
    // The same presenter had no box after the first load, so this one comes from the failure.
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QVERIFY2(presenter.boxes[0].text.startsWith(
                 QStringLiteral("The communication library %1 could not be loaded: ")
                     .arg(QDir::toNativeSeparators(choice.search.file))),
             qPrintable(presenter.boxes[0].text));
    QVERIFY(!presenter.boxes[0].text.contains(QStringLiteral("Searched")));
}

// Makes the QApplication that windows, menus and clipboard need, then runs the slots. The moc file
// is included below it because a class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_MAIN(MainFormTest)
#include "tst_main_form.moc"
