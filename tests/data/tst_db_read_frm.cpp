/*
 * Checks the data block read dialog against a scripted library, without a controller. A test opens
 * a ReadDialog, scripts the answers of db_read_ex6, enters values, presses the button and then
 * compares three things: the arguments recorded by the library, the boxes recorded by the
 * presenter and the text left in the buffer. Answers have to be scripted before the press that
 * uses them. Several tests press more than once, because the form carries the amount and the type
 * code over from one press to the next.
 */
#include "DB_READ_FRM.h"
#include "DataDialogTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace DataDialogTesting;

namespace {

// The read dialog, open, with its controls at hand.
struct ReadDialog {
    // The members are built in this order: the form takes the bench's services, and the window
    // comes from showing the form. Reordering them would use a member before it exists.
    TestBench bench;
    DB_READ_FRM form{bench.services};
    QDialog *window = &bench.show(form);

    ReadDialog()
    {
        // The text returned here ends up in the snapshot of a shown box and tells what the buffer
        // held at that moment. Going through buffer() means going through the current window
        // pointer, so it keeps working after reopen(). The lambda captures this, so the struct
        // must stay where it was built.
        bench.presenter.snapshot = [this] {
            return buffer().toPlainText();
        };
    }

    QLineEdit &box(const char *name) { return Control<QLineEdit>(*window, name); }
    QComboBox &type() { return Control<QComboBox>(*window, "ComboDatTyp"); }
    QPlainTextEdit &buffer() { return Control<QPlainTextEdit>(*window, "txtBuffer"); }
    void press() { Operator::Click(Control<QPushButton>(*window, "cmdDBRead")); }
    // Shows the same form object again, so whatever the form itself remembers survives the
    // closing. The pointer has to be replaced because the accessors look their controls up through
    // it.
    void reopen()
    {
        Operator::CloseWindow(*window);
        window = &bench.show(form);
    }
    // In the values of a recorded read, index 0 is the block, 1 the type code, 2 the start, 3 the
    // amount and 4 the buffer size of 1024.
    std::vector<RecordedCall> reads() const { return bench.library.callsOf("db_read_ex6"); }
};

} // namespace

class DbReadFrmTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowHoldsItsControlsInitialised();
    void readShowsTheBytesOfTheAmountLeft_data();
    void readShowsTheBytesOfTheAmountLeft();
    void failingReadAfterASuccessLeavesTheBoxEmpty();
    void amountLeftByTheLibraryIsPassedNextTime();
    void amountBoxShowsTheAmountLeft_data() { AmountLeftRows(); }
    // Rows and check are shared with the write dialog's test; the fixture type and the library
    // function are what differ.
    void amountBoxShowsTheAmountLeft() { CheckAmountLeft<ReadDialog>("db_read_ex6"); }
    void unmatchedTypeTextKeepsTheLastMatch();
    void closeBoxReinitialisesButKeepsTheTypeCode();
    void enterPressesTheButtonFromAnyBox();
};

void DbReadFrmTest::windowHoldsItsControlsInitialised()
{
    ReadDialog dialog;
    QDialog &window = *dialog.window;
    QCOMPARE(window.objectName(), QStringLiteral("DB_READ_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("DB Read"));
    QCOMPARE(window.size(), QSize(362, 380));

    const struct {
        const char *label, *text, *input;
    } rows[] = {{"Label1", "BausteinNr:", "txtblkNr"},
                {"label2", "StartNr:", "txtStartNr"},
                {"Label3", "Datentyp:", "ComboDatTyp"},
                {"Label4", "Anzahl:", "txtAmount"}};
    for (const auto &row : rows) {
        QLabel &label = Control<QLabel>(window, row.label);
        QCOMPARE(label.text(), QString::fromUtf8(row.text));
        // The buddy link is what gives a box its accessible name, which is checked below for
        // txtblkNr.
        QCOMPARE(label.buddy(), &Control<QWidget>(window, row.input));
    }
    QAccessibleInterface *named = QAccessible::queryAccessibleInterface(&dialog.box("txtblkNr"));
    QVERIFY(named);
    QCOMPARE(named->text(QAccessible::Name), QStringLiteral("BausteinNr:"));

    for (const char *name : {"txtblkNr", "txtStartNr", "txtAmount"})
        QCOMPARE(dialog.box(name).text(), QStringLiteral("0"));
    QComboBox &type = dialog.type();
    QVERIFY(type.isEditable());
    QCOMPARE(type.count(), 3);
    QCOMPARE(type.itemText(0), QStringLiteral("BYTE"));
    QCOMPARE(type.itemText(1), QStringLiteral("WORD"));
    QCOMPARE(type.itemText(2), QStringLiteral("DWORD"));
    QCOMPARE(type.currentText(), QStringLiteral("BYTE"));
    auto &button = Control<QPushButton>(window, "cmdDBRead");
    QCOMPARE(button.text(), QStringLiteral("lesen/read"));
    QVERIFY(button.isDefault());
    QPlainTextEdit &buffer = dialog.buffer();
    QVERIFY(buffer.toPlainText().isEmpty());
    QVERIFY(!buffer.isReadOnly());
    QCOMPARE(buffer.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Tab runs from top to bottom.
    dialog.box("txtblkNr").setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        QWidget *focused = QApplication::focusWidget();
        // The focus may sit in the line edit inside the editable combo box. Its parent is reported
        // in that case, so that the order lists the control's own name.
        if (qobject_cast<QLineEdit *>(focused) && focused->parentWidget() == &type)
            focused = &type;
        order << (focused ? focused->objectName() : QString());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(order, QStringList({"txtblkNr", "txtStartNr", "ComboDatTyp", "txtAmount", "cmdDBRead",
                                 "txtBuffer"}));

    // No cancel button: Escape does what the close box does.
    QTest::keyClick(&dialog.box("txtAmount"), Qt::Key_Escape);
    QVERIFY(!dialog.form.existingWindow());
    // Opening, tabbing through and closing the dialog must not reach the library.
    QVERIFY(dialog.bench.library.calls.empty());
}

// A row holds the typed input, the bytes and the amount the library answers with, the type code
// expected in the call and the resulting text. The number of bytes shown is the amount left times
// the element size, which is 1 for BYTE, 2 for WORD and 4 for DWORD.
void DbReadFrmTest::readShowsTheBytesOfTheAmountLeft_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("amountLeft");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");

    const QByteArray tens("\x0a\x14\x1e\x28", 4);
    const QByteArray nine("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    const QByteArray ramp = RampBytes(1024);
    QTest::newRow("BYTE 3") << "12"
                            << "8"
                            << "BYTE"
                            << "3" << tens << 3 << 2 << " 10 20 30";
    // Two words are 2 * 2 = 4 bytes, so 4 of the 9 bytes offered are listed, each as a number of
    // its own.
    QTest::newRow("WORD 2") << "1"
                            << "0"
                            << "WORD"
                            << "2" << nine << 2 << 4 << " 1 2 3 4";
    // The negative block and the start of 32767 must reach the library unchanged. The text holds 2
    // * 4 = 8 bytes.
    QTest::newRow("DWORD 2") << "-3"
                             << "32767"
                             << "DWORD"
                             << "2" << nine << 2 << 6 << " 1 2 3 4 5 6 7 8";
    QTest::newRow("amount 0") << "1"
                              << "0"
                              << "BYTE"
                              << "0" << tens << 0 << 2 << "";
    // A negative amount is passed on as typed, and the dialog then lists nothing, just as for 0.
    QTest::newRow("negative amount") << "1"
                                     << "0"
                                     << "WORD"
                                     << "-4" << tens << -4 << 4 << "";
    QTest::newRow("BYTE 1024") << "1"
                               << "0"
                               << "BYTE"
                               << "1024" << ramp << 1024 << 2
                               << BlankList(BufferValues(ramp, 1024));
    // 256 * 4 = 1024 bytes fill the buffer exactly.
    QTest::newRow("DWORD 256") << "1"
                               << "0"
                               << "DWORD"
                               << "256" << ramp << 256 << 6 << BlankList(BufferValues(ramp, 1024));
    // Past the bytes offered: the one byte behind them is shown, never anything further.
    QTest::newRow("BYTE 1025") << "1"
                               << "0"
                               << "BYTE"
                               << "1025" << ramp << 1025 << 2
                               << BlankList(BufferValues(ramp, 1025));
    // 300000 * 4 = 1200000 bytes are cut to the same 1025 values as in the row before.
    QTest::newRow("DWORD 300000") << "1"
                                  << "0"
                                  << "DWORD"
                                  << "300000" << ramp << 300000 << 6
                                  << BlankList(BufferValues(ramp, 1025));
    // 2147483647 * 4 does not fit in 32 bits. The full capped list is still expected, so the size
    // must not wrap round to a small or negative number.
    QTest::newRow("library leaves the largest amount")
        << "1"
        << "0"
        << "DWORD"
        << "5" << ramp << 2147483647 << 6 << BlankList(BufferValues(ramp, 1025));
    // The value is written as a subtraction because 2147483648 is too large for an int, and the
    // type streamed into a row has to match its int column.
    QTest::newRow("library leaves the smallest amount")
        << "1"
        << "0"
        << "DWORD"
        << "5" << ramp << (-2147483647 - 1) << 6 << "";
}

void DbReadFrmTest::readShowsTheBytesOfTheAmountLeft()
{
    QFETCH(QString, block);
    QFETCH(QString, start);
    QFETCH(QString, typeText);
    QFETCH(QString, amount);
    QFETCH(QByteArray, bytes);
    QFETCH(int, amountLeft);
    QFETCH(int, code);
    QFETCH(QString, shown);

    ReadDialog dialog;
    // The answer consists of the result 0 for success, the bytes put into the buffer and the
    // amount the library leaves behind.
    dialog.bench.library.script("db_read_ex6", {ScriptedAnswer(0, BytesOf(bytes), amountLeft)});
    EnterNumber(dialog.box("txtblkNr"), block);
    EnterNumber(dialog.box("txtStartNr"), start);
    EnterType(dialog.type(), typeText);
    EnterNumber(dialog.box("txtAmount"), amount);
    dialog.press();

    const auto reads = dialog.reads();
    QCOMPARE(reads.size(), std::size_t(1));
    // The call carries the amount as typed, not the amount left, since the library changes it
    // during the call. The buffer is handed over as 1024 zero bytes, so nothing from elsewhere can
    // show up as data.
    QCOMPARE(reads[0].values, (std::vector<std::int64_t>{block.toInt(), code, start.toInt(),
                                                         amount.toInt(), 1024, 0}));
    QCOMPARE(reads[0].bytes, std::vector<std::uint8_t>(1024, 0));

    // "OK" first, while the box is still empty; the bytes come after it.
    const auto &boxes = dialog.bench.presenter.boxes;
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QStringLiteral("K4 Test"));
    QCOMPARE(boxes[0].text, QStringLiteral("OK"));
    QCOMPARE(boxes[0].snapshot, QString());
    // One library call had been made when the box came up, so the box follows the read.
    QCOMPARE(boxes[0].callsBefore, std::size_t(1));
    QCOMPARE(dialog.buffer().toPlainText(), shown);
    QCOMPARE(dialog.bench.results.lastResult(), 0);
}

void DbReadFrmTest::failingReadAfterASuccessLeavesTheBoxEmpty()
{
    ReadDialog dialog;
    const std::string text = "keine Verbindung";
    // The third answer fails with 28720, which is 0x7030 and becomes the title of the error box.
    // The second leaves an amount of 2, so two bytes are listed although the box asked for 3.
    dialog.bench.library.script(
        "db_read_ex6",
        {ScriptedAnswer(0, {7, 8, 9}, 3), ScriptedAnswer(0, {4, 5}, 2), ScriptedAnswer(28720)});
    dialog.bench.library.script("GetErrorMessage_ex6", {ErrorText(text)});
    EnterNumber(dialog.box("txtAmount"), QStringLiteral("3"));
    dialog.press();
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 7 8 9"));
    dialog.press();
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 4 5"));

    dialog.press();
    const ShownBox &report = dialog.bench.presenter.boxes.back();
    QCOMPARE(report.title, QStringLiteral("0x7030"));
    QCOMPARE(report.text, QStringLiteral("keine Verbindung"));
    // The \" 4 5\" of the previous read is already gone when the report comes up, so old data
    // never stands beside an error.
    QCOMPARE(report.snapshot, QString());
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(3)); // no "OK" for the failure
    QCOMPARE(dialog.buffer().toPlainText(), QString());
}

void DbReadFrmTest::amountLeftByTheLibraryIsPassedNextTime()
{
    ReadDialog dialog;
    dialog.bench.library.script("db_read_ex6", {ScriptedAnswer(0, BytesOf(RampBytes(10)), 5)});
    EnterNumber(dialog.box("txtAmount"), QStringLiteral("10"));
    dialog.press();
    // Ten bytes come back, but the library lowers the amount to 5, and that number rules both the
    // list and the amount box.
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 0 1 2 3 4"));
    QCOMPARE(dialog.box("txtAmount").text(), QStringLiteral("5"));

    dialog.press();
    // Nothing was typed in between, so the 5 comes from the form. Index 3 of the values is the
    // amount.
    QCOMPARE(dialog.reads().at(1).values.at(3), 5);

    // Editing the box puts its number back into the variable.
    EnterNumber(dialog.box("txtAmount"), QStringLiteral("7"));
    dialog.press();
    QCOMPARE(dialog.reads().at(2).values.at(3), 7);
}

void DbReadFrmTest::unmatchedTypeTextKeepsTheLastMatch()
{
    {
        // Never matched: code 0, "OK" and nothing shown.
        ReadDialog dialog;
        dialog.bench.library.script("db_read_ex6", {ScriptedAnswer(0, {1, 2, 3}, 3)});
        // Matching is case sensitive, so \"Byte\" does not match \"BYTE\". The code 0 below shows
        // that the code is set by the press and not by the BYTE displayed when the window opens.
        Operator::Retype(dialog.type(), QStringLiteral("Byte"));
        EnterNumber(dialog.box("txtAmount"), QStringLiteral("3"));
        dialog.press();
        QCOMPARE(dialog.type().currentText(), QStringLiteral("Byte"));
        QCOMPARE(dialog.reads().at(0).values.at(1), 0);
        QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
        QCOMPARE(dialog.bench.presenter.boxes[0].text, QStringLiteral("OK"));
        QCOMPARE(dialog.buffer().toPlainText(), QString());
    }
    ReadDialog dialog;
    // Both answers offer 5 bytes and leave 2 elements, so the length of the list reveals the
    // element size in use: 2 * 2 = 4 bytes for WORD.
    dialog.bench.library.script("db_read_ex6", {ScriptedAnswer(0, {1, 2, 3, 4, 5}, 2),
                                                ScriptedAnswer(0, {1, 2, 3, 4, 5}, 2)});
    EnterType(dialog.type(), QStringLiteral("WORD"));
    EnterNumber(dialog.box("txtAmount"), QStringLiteral("2"));
    dialog.press();
    Operator::Retype(dialog.type(), QStringLiteral("Byte"));
    dialog.press();
    // The typed text survives the focus moving to the button; the code and element size are
    // those of "WORD".
    QCOMPARE(dialog.type().currentText(), QStringLiteral("Byte"));
    QCOMPARE(dialog.reads().at(1).values.at(1), 4);
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 1 2 3 4"));

    // An empty text is no match either, so code 4 stays in place.
    Operator::Clear(dialog.type());
    dialog.press();
    QCOMPARE(dialog.reads().at(2).values.at(1), 4);
}

void DbReadFrmTest::closeBoxReinitialisesButKeepsTheTypeCode()
{
    ReadDialog dialog;
    dialog.bench.library.script("db_read_ex6", {ScriptedAnswer(0, {9, 9, 9, 9}, 2)});
    EnterNumber(dialog.box("txtblkNr"), QStringLiteral("5"));
    EnterNumber(dialog.box("txtStartNr"), QStringLiteral("6"));
    EnterType(dialog.type(), QStringLiteral("DWORD"));
    EnterNumber(dialog.box("txtAmount"), QStringLiteral("1"));
    dialog.press();
    QVERIFY(!dialog.buffer().toPlainText().isEmpty());

    dialog.reopen();
    for (const char *name : {"txtblkNr", "txtStartNr", "txtAmount"})
        QCOMPARE(dialog.box(name).text(), QStringLiteral("0"));
    QCOMPARE(dialog.type().count(), 3);
    QCOMPARE(dialog.type().currentText(), QStringLiteral("BYTE"));
    QCOMPARE(dialog.buffer().toPlainText(), QString());

    // A text without a match is needed here. With BYTE in the box the press would set code 2 and
    // hide the 6 that the form kept from DWORD. Block, start and amount did go back to 0, as the
    // recorded values show.
    Operator::Retype(dialog.type(), QStringLiteral("Byte"));
    dialog.press();
    QCOMPARE(dialog.reads().at(1).values, (std::vector<std::int64_t>{0, 6, 0, 0, 1024, 0}));
}

void DbReadFrmTest::enterPressesTheButtonFromAnyBox()
{
    ReadDialog dialog;
    EnterNumber(dialog.box("txtAmount"), QStringLiteral("1"));
    // Return reaches the dialog's default button, so no click is involved.
    QTest::keyClick(&dialog.box("txtAmount"), Qt::Key_Return);
    QCOMPARE(dialog.reads().size(), std::size_t(1));

    // From the type box too, and the typed text is neither replaced nor added to the list.
    Operator::Retype(dialog.type(), QStringLiteral("Byte"));
    QTest::keyClick(dialog.type().lineEdit(), Qt::Key_Return);
    QCOMPARE(dialog.reads().size(), std::size_t(2));
    QCOMPARE(dialog.type().currentText(), QStringLiteral("Byte"));
    // An editable QComboBox by default appends a text confirmed with Return to its list, which
    // would make this 4.
    QCOMPARE(dialog.type().count(), 3);
}

// The class is declared in a source file, so the moc output has to be included below it for
// Q_OBJECT to link.
QTEST_MAIN(DbReadFrmTest)
#include "tst_db_read_frm.moc"
