// Every dialog against a library that hands back the worst it can: counts and amounts of any
// size and sign, texts and order numbers without a zero byte, every byte 255, block numbers of
// 32768 and more, statistics records that never end. Each press must stay inside its buffers
// (the sanitizer build sees every stray read), show a bounded result and at most one box.
#include "DialogRegistry.h"
#include "Program.h"
#include "TestBench.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

#include <climits>

namespace {

// More bytes than any buffer offers: the fake writes only what was offered.
const std::vector<std::uint8_t> kAll255(70000, 255);

// One scripted answer: the return code and the value for the call's output count or amount. A huge
// value next to a failure code catches a dialog that uses the count although the call failed.
struct Hostile {
    std::int32_t result;
    std::optional<std::int64_t> out;
};

// The inputs typed before the press: "control=text" pairs, separated by ';'.
void TypeInputs(QDialog &window, const QString &inputs)
{
    // An empty string yields no pairs, so dialogs without inputs need no special case. The pairs
    // are typed in the order in which they are listed.
    for (const QString &pair : inputs.split(u';', Qt::SkipEmptyParts)) {
        // Splits at the first '=': "txtMbNr=-32768" gives the control txtMbNr and the text -32768.
        // Anything after a further '=' would stay part of the text.
        const QString name = pair.section(u'=', 0, 0);
        QWidget &box = Control<QWidget>(window, name.toLatin1().constData());
        Operator::Retype(box, pair.section(u'=', 1));
    }
}

// One press of one dialog. A command may have several rows with different inputs, as field_read
// does, and one press may use several entry points, as AGInfo does.
struct Dialog {
    const char *command;
    const char *inputs;
    const char *button;
    QStringList entryPoints;
};
// Built on first use and kept until the program ends, so the returned reference stays valid. The
// data functions and the two tests over every dialog read the same table.
const std::vector<Dialog> &Dialogs()
{
    static const std::vector<Dialog> all = {
        {"Load", "", "IDOK", {"LoadConnection_ex6"}},
        {"Unload", "", "IDOK", {"UnloadConnection_ex6"}},
        {"DB_Read", "ComboDatTyp=DWORD;txtAmount=256", "cmdDBRead", {"db_read_ex6"}},
        {"DB_Write", "ComboDatTyp=DWORD;txtAmount=256", "cmdDBRead", {"db_write_ex6"}},
        {"field_read",
         "ComboFieldTyp=Merkerbyte;txtAmount=2147483647",
         "cmdFRead",
         {"field_read_ex6"}},
        {"field_read",
         "ComboFieldTyp=Timerwort;txtAmount=2147483647",
         "cmdFRead",
         {"field_read_ex6"}},
        {"field_write",
         "ComboFieldTyp=Datenbyte;txtAmount=2147483647",
         "cmdFRead",
         {"field_write_ex6"}},
        {"field_write",
         "ComboFieldTyp=Zählerwort;txtAmount=2147483647",
         "cmdFRead",
         {"field_write_ex6"}},
        {"AGInfo", "", "IDOK", {"as_info_ex6", "as_zustand_ex6"}},
        {"DB_BUCH", "", "IDOK", {"db_buch_ex6"}},
        {"DIAG_BUF", "", "IDOK", {"read_diag_buf_ex6"}},
        {"BST_DIAG", "ComboBlkTyp=DB;txtBlkNr=-32768", "IDOK", {"bst_read_diag_ex6"}},
        {"BST_STAT", "ComboBlkTyp=FC", "cmdRead", {"bst_read_stat_ex6"}},
        {"SetBit", "txtBitNr=255;txtMbNr=-32768;txtValue=9", "IDOK", {"mb_setbit_ex6"}},
        {"BitTest", "txtBitNr=255;txtMbNr=32767", "IDOK", {"mb_bittest_ex6"}},
    };
    return all;
}

} // namespace

class HostileLibraryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyDialogStaysBounded_data();
    void everyDialogStaysBounded();
    void statisticsThatNeverEndStopAtTheOfferedBytes();
    void aMissingEntryPointIsNamedAtThePressAndNotCalled_data();
    void aMissingEntryPointIsNamedAtThePressAndNotCalled();
    void openingAndClosingEveryDialogManyTimes();
    void tableCoversEveryDialog();
};

void HostileLibraryTest::everyDialogStaysBounded_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("entryPoints");
    QTest::addColumn<int>("result");
    QTest::addColumn<qint64>("out");

    // The counts lie on both sides of buffer sizes (1023 and 1025, 8193) and at the ends of the
    // 32-bit range. The last five pair a non-zero code with an extreme count.
    const std::vector<std::pair<const char *, Hostile>> answers = {
        {"count -1", {0, -1}},
        {"count 0", {0, 0}},
        {"count 1", {0, 1}},
        {"count 7", {0, 7}},
        {"count 1023", {0, 1023}},
        {"count 1025", {0, 1025}},
        {"count 8193", {0, 8193}},
        {"count 2^31-1", {0, INT32_MAX}},
        {"count -2^31", {0, INT32_MIN}},
        {"partial success 28801", {28801, INT32_MAX}},
        {"partial success 28774", {28774, INT32_MAX}},
        {"failure 28720", {28720, INT32_MAX}},
        {"failure -1", {-1, INT32_MAX}},
        {"failure -2^31", {INT32_MIN, INT32_MIN}},
    };
    // Every dialog meets every answer: 15 rows times 14 answers make 210 tests.
    for (const Dialog &dialog : Dialogs()) {
        for (const auto &[name, answer] : answers) {
            // The inputs are decoded as UTF-8 because one of them holds an umlaut (Zählerwort).
            // Commands and buttons are plain ASCII, for which Latin-1 is enough.
            QTest::addRow("%s %s, %s", dialog.command, dialog.inputs, name)
                << QString::fromLatin1(dialog.command) << QString::fromUtf8(dialog.inputs)
                << QString::fromLatin1(dialog.button) << dialog.entryPoints << answer.result
                << qint64(answer.out.value_or(0));
        }
    }
}

void HostileLibraryTest::everyDialogStaysBounded()
{
    QFETCH(QString, command);
    QFETCH(QString, inputs);
    QFETCH(QString, button);
    QFETCH(QStringList, entryPoints);
    QFETCH(int, result);
    QFETCH(qint64, out);

    TestBench bench;
    Program program(bench.library, bench.presenter);
    Form &form = program.form(command.toLatin1().constData());
    QDialog &window = bench.show(form);
    TypeInputs(window, inputs);
    // Opening and typing must not raise a box, so whatever is found later comes from the press.
    QVERIFY(bench.presenter.boxes.empty());
    // Opening the dialog may already have called the library. The count taken here separates those
    // calls from the ones made by the press.
    const std::size_t callsBefore = bench.library.calls.size();

    // The answers are scripted after the dialog is open, so they meet the press. With two entry
    // points, as in AGInfo, both give the same hostile answer.
    for (const QString &entryPoint : entryPoints)
        bench.library.script(entryPoint.toStdString(), {{result, kAll255, out}});
    // The error text has no zero byte among the 256 bytes offered.
    bench.library.script("GetErrorMessage_ex6", {{0, kAll255}});
    Operator::Click(Control<QAbstractButton>(window, button.toLatin1().constData()));

    // Proves that the press got as far as the library. If the inputs had been refused, the limits
    // below would hold without testing anything.
    QVERIFY(bench.library.calls.size() > callsBefore);
    QVERIFY2(bench.presenter.boxes.size() <= 1, "more than one box for one press");
    for (const ShownBox &box : bench.presenter.boxes)
        QVERIFY(box.text.size() <= 201);
    // The dump puts spaces between its values, so counting spaces limits the number of values,
    // however large the count was that came back.
    for (const auto *text : window.findChildren<QPlainTextEdit *>())
        QVERIFY(text->toPlainText().count(u' ') <= 1025);
    for (const auto *list : window.findChildren<QListWidget *>())
        QVERIFY(list->count() <= 512);
    for (const auto *box : window.findChildren<QLineEdit *>())
        QVERIFY2(box->text().size() <= 24, qPrintable(box->objectName() + u' ' + box->text()));
    for (const auto *label : window.findChildren<QLabel *>())
        QVERIFY(label->text().size() <= 24);
}

void HostileLibraryTest::statisticsThatNeverEndStopAtTheOfferedBytes()
{
    TestBench bench;
    Program program(bench.library, bench.presenter);
    QDialog &window = bench.show(program.form("BST_STAT"));
    // With every byte 255 a 16-bit number reads 255 * 256 + 255 = 65535. The label must show that
    // value and not -1.
    bench.library.script("bst_read_stat_ex6", {{0, kAll255}});
    Operator::Click(Control<QAbstractButton>(window, "cmdRead"));

    QStringList shown;
    // Forty presses are more than there are records, so the later ones test that Next stops at the
    // end instead of reading on.
    for (int next = 0; next < 40; ++next) {
        Operator::Click(Control<QAbstractButton>(window, "cmdNext"));
        shown << Control<QPlainTextEdit>(window, "txtBuffer").toPlainText();
    }
    // Records from offset 0 up to 2016 are reachable: 21 in all, then Next stays put.
    QCOMPARE(Control<QLabel>(window, "lblBstNr").text(), QStringLiteral(" 65535"));
    QCOMPARE(shown.last().count(u' '), 96);
    QVERIFY(bench.presenter.boxes.empty());
    // The way back must also land on a full record, with the same 96 spaces as at the end.
    for (int back = 0; back < 20; ++back)
        Operator::Click(Control<QAbstractButton>(window, "cmpPrev"));
    QCOMPARE(Control<QPlainTextEdit>(window, "txtBuffer").toPlainText().count(u' '), 96);
}

void HostileLibraryTest::aMissingEntryPointIsNamedAtThePressAndNotCalled_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("missing");
    // One row per entry point, so AGInfo is tested twice, each time with the other function
    // missing.
    for (const Dialog &dialog : Dialogs()) {
        for (const QString &entryPoint : dialog.entryPoints) {
            QTest::addRow("%s %s without %s", dialog.command, dialog.inputs, qPrintable(entryPoint))
                << QString::fromLatin1(dialog.command) << QString::fromUtf8(dialog.inputs)
                << QString::fromLatin1(dialog.button) << entryPoint;
        }
    }
}

void HostileLibraryTest::aMissingEntryPointIsNamedAtThePressAndNotCalled()
{
    QFETCH(QString, command);
    QFETCH(QString, inputs);
    QFETCH(QString, button);
    QFETCH(QString, missing);

    TestBench bench;
    Program program(bench.library, bench.presenter);
    QDialog &window = bench.show(program.form(command.toLatin1().constData()));
    TypeInputs(window, inputs);
    // Removed after the dialog is open, so that the gap is met at the press and not while the
    // window is being set up.
    bench.library.remove(missing.toStdString());
    Operator::Click(Control<QAbstractButton>(window, button.toLatin1().constData()));

    QVERIFY(bench.library.callsOf(missing.toStdString()).empty());
    // One box even for AGInfo, whose other entry point is still there. It must name the missing
    // function.
    QCOMPARE(bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(bench.presenter.boxes[0].title, QStringLiteral("K4 Test"));
    QVERIFY(bench.presenter.boxes[0].text.contains(missing));
}

// Under LeakSanitizer, any window or control that a close box leaves behind is reported.
void HostileLibraryTest::openingAndClosingEveryDialogManyTimes()
{
    TestBench bench;
    Program program(bench.library, bench.presenter);
    MainForm &mainForm = program.mainForm();
    for (const Dialog &dialog : Dialogs()) {
        Form &form = program.form(dialog.command);
        // Each round creates the window and closes it. A form that kept its window after closing
        // would fail the check in the first round.
        for (int round = 0; round < 20; ++round) {
            QDialog &window = form.window(&mainForm);
            window.show();
            Operator::CloseWindow(window);
            QVERIFY(!form.existingWindow());
        }
        form.window(&mainForm).hide(); // left hidden when the program ends
    }
    // The 15 rows name 13 different commands. Those listed twice must get their hidden window back
    // and not a second one, and none of the closed windows may remain as a child, or the number
    // would exceed the registry's.
    QCOMPARE(mainForm.findChildren<QDialog *>().size(), qsizetype(DialogRegistry().size()));
}

// Guards the table itself: a dialog that is registered but has no row in Dialogs() would otherwise
// be left out of the tests above without notice.
void HostileLibraryTest::tableCoversEveryDialog()
{
    QStringList commands;
    for (const Dialog &dialog : Dialogs())
        commands << QString::fromLatin1(dialog.command);
    QCOMPARE(UncoveredCommands(commands), QString());
}

QTEST_MAIN(HostileLibraryTest)
#include "tst_hostile_library.moc"
