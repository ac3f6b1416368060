/*
 * Checks the data block write dialog against a scripted library. A press offers a fixed byte
 * pattern to db_write_ex6, shows a box and then lists the part of the pattern covered by the
 * amount the library left. The tests compare the recorded call, the recorded boxes and the listed
 * text, and they script their answers before pressing. Repeated presses show what carries over:
 * the amount does, while the type code and the pattern start afresh.
 */
#include "DB_WRITE_FRM.h"
#include "DataDialogTesting.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace DataDialogTesting;

namespace {

// The write dialog, open, with its controls at hand.
struct WriteDialog {
    // The form needs the bench's services and the window needs the form, so the order of these
    // members matters.
    TestBench bench;
    DB_WRITE_FRM form{bench.services};
    QDialog *window = &bench.show(form);

    WriteDialog()
    {
        // Records the buffer text at the moment a box is shown, which lets the tests prove that
        // the list is filled after the box. It looks the control up through window, so that
        // pointer must be current.
        bench.presenter.snapshot = [this] {
            return buffer().toPlainText();
        };
    }

    QLineEdit &box(const char *name) { return Control<QLineEdit>(*window, name); }
    QComboBox &type() { return Control<QComboBox>(*window, "ComboDatTyp"); }
    QPlainTextEdit &buffer() { return Control<QPlainTextEdit>(*window, "txtBuffer"); }
    void press() { Operator::Click(Control<QPushButton>(*window, "cmdDBRead")); }
    // A recorded write holds five values: block, type code, start, amount and buffer size.
    std::vector<RecordedCall> writes() const { return bench.library.callsOf("db_write_ex6"); }
};

// The pattern's values of bytes 0 to count - 1.
std::vector<int> PatternValues(int count)
{
    // The count may pass the 1024 bytes of the buffer: PatternValues(1025) ends in one more 0 for
    // the byte behind it.
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i < 256 ? i : 0);
    return values;
}

} // namespace

class DbWriteFrmTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowHoldsItsControlsInitialised();
    void writeOffersThePatternAndListsIt_data();
    void writeOffersThePatternAndListsIt();
    void failingWriteAfterASuccessLeavesTheBoxEmpty();
    void amountLeftByTheLibraryIsPassedNextTime();
    void amountBoxShowsTheAmountLeft_data() { AmountLeftRows(); }
    // Runs the same shared check as the read dialog's test, here on db_write_ex6.
    void amountBoxShowsTheAmountLeft() { CheckAmountLeft<WriteDialog>("db_write_ex6"); }
    void everyPressStartsFromTypeCodeZero();
    void closeBoxReinitialises();
};

void DbWriteFrmTest::windowHoldsItsControlsInitialised()
{
    WriteDialog dialog;
    QDialog &window = *dialog.window;
    QCOMPARE(window.objectName(), QStringLiteral("DB_WRITE_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("DB Write"));
    QCOMPARE(window.size(), QSize(362, 378));
    const struct {
        const char *label, *text, *input;
    } rows[] = {{"Label1", "BausteinNr:", "txtblkNr"},
                {"label2", "StartNr:", "txtStartNr"},
                {"Label3", "Datentyp:", "ComboDatTyp"},
                {"Label4", "Anzahl:", "txtAmount"}};
    for (const auto &row : rows) {
        QLabel &label = Control<QLabel>(window, row.label);
        QCOMPARE(label.text(), QString::fromUtf8(row.text));
        QCOMPARE(label.buddy(), &Control<QWidget>(window, row.input));
    }
    for (const char *name : {"txtblkNr", "txtStartNr", "txtAmount"})
        QCOMPARE(dialog.box(name).text(), QStringLiteral("0"));
    QCOMPARE(dialog.type().count(), 3);
    QCOMPARE(dialog.type().currentText(), QStringLiteral("BYTE"));
    // The write button keeps the read dialog's name.
    auto &button = Control<QPushButton>(window, "cmdDBRead");
    QCOMPARE(button.text(), QStringLiteral("schreiben/write"));
    QVERIFY(button.isDefault());
    QCOMPARE(dialog.buffer().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(dialog.buffer().toPlainText().isEmpty());

    QTest::keyClick(&dialog.box("txtAmount"), Qt::Key_Escape);
    QVERIFY(!dialog.form.existingWindow());
}

// In these rows the library leaves the amount as it was typed; a lowered amount has a test of its
// own. The text expected is the amount times the element size, taken from the start of the
// pattern.
void DbWriteFrmTest::writeOffersThePatternAndListsIt_data()
{
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("amountLeft");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");

    QTest::newRow("BYTE 4") << "BYTE"
                            << "4" << 4 << 2 << " 0 1 2 3";
    // 200 * 2 = 400 bytes: 0 to 255, then 144 zeros.
    QTest::newRow("WORD 200") << "WORD"
                              << "200" << 200 << 4 << BlankList(PatternValues(400));
    // 64 * 4 = 256 bytes, exactly the part of the pattern that counts up.
    QTest::newRow("DWORD 64") << "DWORD"
                              << "64" << 64 << 6 << BlankList(PatternValues(256));
    QTest::newRow("amount 0") << "BYTE"
                              << "0" << 0 << 2 << "";
    QTest::newRow("negative amount") << "DWORD"
                                     << "-1" << -1 << 6 << "";
    // The match is case sensitive. Without one the code is 0 and nothing is listed, although the
    // write is made and 4 elements are left.
    QTest::newRow("Byte") << "Byte"
                          << "4" << 4 << 0 << "";
    QTest::newRow("empty type") << ""
                                << "4" << 4 << 0 << "";
    QTest::newRow("BYTE 1024") << "BYTE"
                               << "1024" << 1024 << 2 << BlankList(PatternValues(1024));
    QTest::newRow("BYTE 1025") << "BYTE"
                               << "1025" << 1025 << 2 << BlankList(PatternValues(1025));
    // 300000 * 4 bytes go far beyond the buffer, so the list stops at the same 1025 values as in
    // the row before.
    QTest::newRow("DWORD 300000") << "DWORD"
                                  << "300000" << 300000 << 6 << BlankList(PatternValues(1025));
}

void DbWriteFrmTest::writeOffersThePatternAndListsIt()
{
    QFETCH(QString, typeText);
    QFETCH(QString, amount);
    QFETCH(int, amountLeft);
    QFETCH(int, code);
    QFETCH(QString, shown);

    WriteDialog dialog;
    // A write returns no bytes, so the answer holds just the result and the amount left.
    dialog.bench.library.script("db_write_ex6", {ScriptedAnswer(0, {}, amountLeft)});
    EnterNumber(dialog.box("txtblkNr"), QStringLiteral("12"));
    EnterNumber(dialog.box("txtStartNr"), QStringLiteral("8"));
    EnterType(dialog.type(), typeText);
    EnterNumber(dialog.box("txtAmount"), amount);
    dialog.press();

    const auto writes = dialog.writes();
    QCOMPARE(writes.size(), std::size_t(1));
    QCOMPARE(writes[0].values, (std::vector<std::int64_t>{12, code, 8, amount.toInt(), 1024}));
    // The whole pattern is offered whatever the amount or type; the library learns from the other
    // arguments how much of it to take.
    QCOMPARE(writes[0].bytes, OfferedPattern());

    const auto &boxes = dialog.bench.presenter.boxes;
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QStringLiteral("K4 Test"));
    QCOMPARE(boxes[0].text, QStringLiteral("OK"));
    // The list is still empty while \"OK\" is up and is filled afterwards.
    QCOMPARE(boxes[0].snapshot, QString());
    QCOMPARE(boxes[0].callsBefore, std::size_t(1));
    QCOMPARE(dialog.buffer().toPlainText(), shown);
}

void DbWriteFrmTest::failingWriteAfterASuccessLeavesTheBoxEmpty()
{
    WriteDialog dialog;
    const std::string text = "Baustein fehlt";
    // The failing answer leaves 3 as well, so the empty list at the end comes from the failure and
    // not from the amount.
    dialog.bench.library.script("db_write_ex6",
                                {ScriptedAnswer(0, {}, 3), ScriptedAnswer(-1, {}, 3)});
    dialog.bench.library.script("GetErrorMessage_ex6", {ErrorText(text)});
    EnterNumber(dialog.box("txtAmount"), QStringLiteral("3"));
    dialog.press();
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 0 1 2"));

    dialog.press();
    const auto &boxes = dialog.bench.presenter.boxes;
    QCOMPARE(boxes.size(), std::size_t(2));
    // The result is shown as an unsigned 32-bit number in hexadecimal, which turns -1 into eight F
    // digits.
    QCOMPARE(boxes[1].title, QStringLiteral("0xFFFFFFFF"));
    QCOMPARE(boxes[1].text, QStringLiteral("Baustein fehlt"));
    QCOMPARE(boxes[1].snapshot, QString());
    QCOMPARE(dialog.buffer().toPlainText(), QString());
    // The pattern is made afresh: the second press offers it as the first did.
    QCOMPARE(dialog.writes().at(1).bytes, OfferedPattern());
}

void DbWriteFrmTest::amountLeftByTheLibraryIsPassedNextTime()
{
    WriteDialog dialog;
    dialog.bench.library.script("db_write_ex6", {ScriptedAnswer(0, {}, 5)});
    EnterNumber(dialog.box("txtAmount"), QStringLiteral("10"));
    dialog.press();
    // Of the ten bytes asked for, five were left by the library, so the list ends at 4.
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 0 1 2 3 4"));
    QCOMPARE(dialog.box("txtAmount").text(), QStringLiteral("5"));
    dialog.press();
    QCOMPARE(dialog.writes().at(1).values.at(3), 5);
}

void DbWriteFrmTest::everyPressStartsFromTypeCodeZero()
{
    WriteDialog dialog;
    dialog.bench.library.script("db_write_ex6",
                                {ScriptedAnswer(0, {}, 2), ScriptedAnswer(0, {}, 2)});
    EnterType(dialog.type(), QStringLiteral("WORD"));
    EnterNumber(dialog.box("txtAmount"), QStringLiteral("2"));
    dialog.press();
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 0 1 2 3"));

    // With the code reset by each press, the unmatched text gives 0 here. The read dialog differs:
    // it would keep the 4 of \"WORD\".
    Operator::Retype(dialog.type(), QStringLiteral("Byte"));
    dialog.press();
    QCOMPARE(dialog.type().currentText(), QStringLiteral("Byte"));
    QCOMPARE(dialog.writes().at(0).values.at(1), 4);
    QCOMPARE(dialog.writes().at(1).values.at(1), 0);
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(2));
    QCOMPARE(dialog.bench.presenter.boxes[1].text, QStringLiteral("OK"));
    // The library left 2 elements, but code 0 has no element size, so the list stays empty despite
    // the \"OK\".
    QCOMPARE(dialog.buffer().toPlainText(), QString());
}

void DbWriteFrmTest::closeBoxReinitialises()
{
    WriteDialog dialog;
    EnterNumber(dialog.box("txtblkNr"), QStringLiteral("5"));
    EnterType(dialog.type(), QStringLiteral("DWORD"));
    EnterNumber(dialog.box("txtAmount"), QStringLiteral("1"));
    dialog.press();
    Operator::CloseWindow(*dialog.window);
    // The accessors go through window, so it has to point to the newly shown dialog before any
    // control is used.
    dialog.window = &dialog.bench.show(dialog.form);
    for (const char *name : {"txtblkNr", "txtStartNr", "txtAmount"})
        QCOMPARE(dialog.box(name).text(), QStringLiteral("0"));
    QCOMPARE(dialog.type().currentText(), QStringLiteral("BYTE"));
    QCOMPARE(dialog.buffer().toPlainText(), QString());
    dialog.press();
    // Nothing was typed since reopening: block, start and amount are 0, and the displayed BYTE
    // gives code 2 in place of the earlier DWORD.
    QCOMPARE(dialog.writes().at(1).values, (std::vector<std::int64_t>{0, 2, 0, 0, 1024}));
}

QTEST_MAIN(DbWriteFrmTest)
#include "tst_db_write_frm.moc"
