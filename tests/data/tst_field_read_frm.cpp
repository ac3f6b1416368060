/*
 * Checks the field read dialog against a scripted library. A press first turns the three number
 * boxes into values, then calls field_read_ex6 and lists the result as single bytes or as words,
 * depending on the chosen type. A text that is not a valid number ends the press before the
 * library is reached and leaves the old list standing, while a failing read clears it. Unlike the
 * data block dialogs, this one shows no box on success, so the tests expect an empty list of boxes
 * there.
 */
#include "DataDialogTesting.h"
#include "FIELD_READ_FRM.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace DataDialogTesting;

namespace {

// The field read dialog, open, with its controls at hand.
struct FieldReadDialog {
    // Built in this order because the form takes its services from the bench and the window comes
    // from showing the form.
    TestBench bench;
    FIELD_READ_FRM form{bench.services};
    QDialog *window = &bench.show(form);

    FieldReadDialog()
    {
        // Supplies the snapshot stored with each shown box. The lambda holds this, so the struct
        // must not be moved once it is built.
        bench.presenter.snapshot = [this] {
            return buffer().toPlainText();
        };
    }

    QLineEdit &box(const char *name) { return Control<QLineEdit>(*window, name); }
    QComboBox &type() { return Control<QComboBox>(*window, "ComboFieldTyp"); }
    QPlainTextEdit &buffer() { return Control<QPlainTextEdit>(*window, "txtBuffer"); }
    void press() { Operator::Click(Control<QPushButton>(*window, "cmdFRead")); }
    // The values of a recorded read begin with the type code, then block, start, amount and buffer
    // size. The data block calls put the block first, so indexes cannot be carried over from those
    // tests.
    std::vector<RecordedCall> reads() const { return bench.library.callsOf("field_read_ex6"); }
};

// The names in the order of the list. The last one spells its umlaut as two UTF-8 bytes, so it
// does not depend on the encoding of the source; the h after the escape is no hex digit and so
// ends it. Rows refer to it as kNames[5].
const QStringList kNames{"Ausgangsbyte", "Datenbyte", "Eingangsbyte",
                         "Merkerbyte",   "Timerwort", QString::fromUtf8("Z\xc3\xa4hlerwort")};

} // namespace

class FieldReadFrmTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowHoldsItsControlsInitialised();
    void initialContentsReadCodeZeroAndShowNothing();
    void readShowsBytesOrWordPairs_data();
    void readShowsBytesOrWordPairs();
    void failingReadAfterSuccessesLeavesTheBoxEmpty();
    void badNumberTextEndsThePressBeforeAnything_data();
    void badNumberTextEndsThePressBeforeAnything();
    void closeBoxReinitialises();
};

void FieldReadFrmTest::windowHoldsItsControlsInitialised()
{
    FieldReadDialog dialog;
    QDialog &window = *dialog.window;
    QCOMPARE(window.objectName(), QStringLiteral("FIELD_READ_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("FIELD_READ"));
    QCOMPARE(window.size(), QSize(361, 380));
    const struct {
        const char *label, *text, *input;
    } rows[] = {{"Label1", "BausteinNr:", "txtblkNr"},
                {"label2", "StartNr:", "txtStartNr"},
                {"Label4", "Anzahl:", "txtAmount"},
                {"Label3", "Datentyp:", "ComboFieldTyp"}};
    for (const auto &row : rows) {
        QLabel &label = Control<QLabel>(window, row.label);
        QCOMPARE(label.text(), QString::fromUtf8(row.text));
        QCOMPARE(label.buddy(), &Control<QWidget>(window, row.input));
    }
    for (const char *name : {"txtblkNr", "txtStartNr", "txtAmount"})
        QCOMPARE(dialog.box(name).text(), QStringLiteral("0"));
    QComboBox &type = dialog.type();
    QVERIFY(type.isEditable());
    QStringList items;
    for (int i = 0; i < type.count(); ++i)
        items << type.itemText(i);
    QCOMPARE(items, kNames);
    // No type is chosen at the start, unlike in the data block dialogs, which open with BYTE.
    QCOMPARE(type.currentText(), QString());
    auto &button = Control<QPushButton>(window, "cmdFRead");
    QCOMPARE(button.text(), QStringLiteral("lesen/read"));
    QVERIFY(button.isDefault());
    QCOMPARE(dialog.buffer().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(dialog.buffer().toPlainText().isEmpty());

    dialog.box("txtblkNr").setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        QWidget *focused = QApplication::focusWidget();
        // Reports the combo box when its inner line edit has the focus, so that the names match
        // the expected order.
        if (qobject_cast<QLineEdit *>(focused) && focused->parentWidget() == &type)
            focused = &type;
        order << (focused ? focused->objectName() : QString());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // The amount comes before the type here; in the data block read dialog it is the other way
    // round.
    QCOMPARE(order, QStringList({"txtblkNr", "txtStartNr", "txtAmount", "ComboFieldTyp", "cmdFRead",
                                 "txtBuffer"}));

    QTest::keyClick(&dialog.box("txtAmount"), Qt::Key_Escape);
    QVERIFY(!dialog.form.existingWindow());
}

// A press right after opening is valid input: the boxes hold 0, and the empty type gives code 0.
// The call is still made, and the three bytes it returns are not listed.
void FieldReadFrmTest::initialContentsReadCodeZeroAndShowNothing()
{
    FieldReadDialog dialog;
    dialog.bench.library.script("field_read_ex6", {ScriptedAnswer(0, {1, 2, 3})});
    dialog.press();
    const auto reads = dialog.reads();
    QCOMPARE(reads.size(), std::size_t(1));
    QCOMPARE(reads[0].values, (std::vector<std::int64_t>{0, 0, 0, 0, 1024, 0}));
    QCOMPARE(reads[0].bytes, std::vector<std::uint8_t>(1024, 0));
    // Success is silent, so a box here would be an error report.
    QVERIFY(dialog.bench.presenter.boxes.empty());
    QCOMPARE(dialog.buffer().toPlainText(), QString());
}

// The two kinds of type read the amount differently. Byte types list that many bytes. Word types
// list the pairs that begin at offsets 0, 2, 4 and so on, up to and including the amount, with the
// low byte first.
void FieldReadFrmTest::readShowsBytesOrWordPairs_data()
{
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");

    const QByteArray tens("\x0a\x14\x1e\x28", 4);
    const QByteArray six("\x01\x02\x03\x04\x05\x06", 6);
    const QByteArray ramp = RampBytes(1024);
    QTest::newRow("Merkerbyte 3") << "Merkerbyte"
                                  << "7"
                                  << "-2"
                                  << "3" << tens << 109 << " 10 20 30";
    // For a byte type an amount of 0 lists nothing; compare the word rows further down, where 0
    // still gives one word.
    QTest::newRow("Ausgangsbyte 0") << "Ausgangsbyte"
                                    << "0"
                                    << "0"
                                    << "0" << tens << 97 << "";
    QTest::newRow("Datenbyte negative") << "Datenbyte"
                                        << "0"
                                        << "0"
                                        << "-1" << tens << 100 << "";
    // Block and start sit at the two ends of the signed 16-bit range and must arrive unchanged.
    QTest::newRow("Eingangsbyte 2") << "Eingangsbyte"
                                    << "-32768"
                                    << "32767"
                                    << "2" << tens << 101 << " 10 20";
    // The name differs from the list entry in its first letter's case, so there is no match: code
    // 0 and an empty list.
    QTest::newRow("merkerbyte typed") << "merkerbyte"
                                      << "0"
                                      << "0"
                                      << "3" << tens << 0 << "";
    // Typing the exact name works like choosing it: the code is 109 again.
    QTest::newRow("Merkerbyte typed") << "typed:Merkerbyte"
                                      << "0"
                                      << "0"
                                      << "1" << tens << 109 << " 10";
    // Offsets 0 and 2 are within 3, which gives two words: 1 + 2 * 256 = 513 and 3 + 4 * 256 =
    // 1027.
    QTest::newRow("Timerwort 3") << "Timerwort"
                                 << "0"
                                 << "0"
                                 << "3" << six << 116 << " 513 1027";
    // Offset 4 now counts as well and adds 5 + 6 * 256 = 1541.
    QTest::newRow("Timerwort 4") << "Timerwort"
                                 << "0"
                                 << "0"
                                 << "4" << six << 116 << " 513 1027 1541";
    // The library supplies no bytes, so the single word comes from the zeros the buffer was handed
    // over with.
    QTest::newRow("Zaehlerwort 0 zero bytes") << kNames[5] << "0"
                                              << "0"
                                              << "0" << QByteArray() << 122 << " 0";
    // 0x12 + 0x34 * 256 = 18 + 13312 = 13330, which would be a different number with the bytes
    // swapped.
    QTest::newRow("Zaehlerwort 0") << kNames[5] << "0"
                                   << "0"
                                   << "0" << QByteArray("\x12\x34", 2) << 122 << " 13330";
    QTest::newRow("Zaehlerwort typed") << "typed:" + kNames[5] << "0"
                                       << "0"
                                       << "1" << six << 122 << " 513";
    // No offset lies at or below -2, so not even the first word is listed.
    QTest::newRow("Zaehlerwort negative") << kNames[5] << "0"
                                          << "0"
                                          << "-2" << six << 122 << "";
    // Past the bytes offered: only whole pairs inside the buffer, and bytes up to its last.
    QString pairs;
    // Byte i of the ramp is i % 251. The loop ends with the pair at 1022 and 1023, so 512 words
    // are expected, and a pair that reaches past the buffer must not appear.
    for (int i = 0; i + 1 < 1025; i += 2)
        pairs += u' ' + QString::number((i + 1 < 1024 ? (i + 1) % 251 : 0) * 256 + i % 251);
    QTest::newRow("Timerwort 1024") << "Timerwort"
                                    << "0"
                                    << "0"
                                    << "1024" << ramp << 116 << pairs;
    // The largest 32-bit amount must stop at the end of the buffer with the same 512 words,
    // without its offset running over.
    QTest::newRow("Timerwort largest") << "Timerwort"
                                       << "0"
                                       << "0"
                                       << "2147483647" << ramp << 116 << pairs;
    // Bytes go one further than pairs do: the value at offset 1024, just behind the buffer, is
    // listed too.
    QTest::newRow("Datenbyte 1025") << "Datenbyte"
                                    << "0"
                                    << "0"
                                    << "1025" << ramp << 100 << BlankList(BufferValues(ramp, 1025));
    QTest::newRow("Datenbyte 300000")
        << "Datenbyte"
        << "0"
        << "0"
        << "300000" << ramp << 100 << BlankList(BufferValues(ramp, 1025));
    QTest::newRow("empty type") << ""
                                << "0"
                                << "0"
                                << "3" << tens << 0 << "";
}

void FieldReadFrmTest::readShowsBytesOrWordPairs()
{
    QFETCH(QString, typeText);
    QFETCH(QString, block);
    QFETCH(QString, start);
    QFETCH(QString, amount);
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(QString, shown);

    FieldReadDialog dialog;
    // The answer names no amount left, because this dialog lists by the amount that was typed.
    dialog.bench.library.script("field_read_ex6", {ScriptedAnswer(0, BytesOf(bytes))});
    Operator::Retype(dialog.box("txtblkNr"), block);
    Operator::Retype(dialog.box("txtStartNr"), start);
    Operator::Retype(dialog.box("txtAmount"), amount);
    // "typed:" types the name key by key instead of choosing it from the list.
    if (typeText.startsWith(QStringLiteral("typed:")))
        Operator::Retype(dialog.type(), typeText.mid(6));
    else
        EnterType(dialog.type(), typeText);
    dialog.press();

    const auto reads = dialog.reads();
    QCOMPARE(reads.size(), std::size_t(1));
    // Code first, then block, start and amount as typed. The buffer goes in as 1024 zero bytes,
    // whatever the amount.
    QCOMPARE(reads[0].values, (std::vector<std::int64_t>{code, block.toInt(), start.toInt(),
                                                         amount.toInt(), 1024, 0}));
    QCOMPARE(reads[0].bytes, std::vector<std::uint8_t>(1024, 0));
    QVERIFY(dialog.bench.presenter.boxes.empty());
    QCOMPARE(dialog.buffer().toPlainText(), shown);
}

void FieldReadFrmTest::failingReadAfterSuccessesLeavesTheBoxEmpty()
{
    FieldReadDialog dialog;
    const std::string text = "Bereichsfehler";
    // Two successes come before the failure, so there is old text in the buffer that the third
    // press has to remove.
    dialog.bench.library.script("field_read_ex6", {ScriptedAnswer(0, {1, 2}),
                                                   ScriptedAnswer(0, {3, 4}), ScriptedAnswer(10)});
    dialog.bench.library.script("GetErrorMessage_ex6", {ErrorText(text)});
    EnterType(dialog.type(), QStringLiteral("Merkerbyte"));
    Operator::Retype(dialog.box("txtAmount"), QStringLiteral("2"));
    dialog.press();
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 1 2"));
    dialog.press();
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 3 4"));

    dialog.press();
    const auto &boxes = dialog.bench.presenter.boxes;
    // The two successes showed no box, so the error report is the only one.
    QCOMPARE(boxes.size(), std::size_t(1));
    // The result 10 is written in hexadecimal without leading zeros.
    QCOMPARE(boxes[0].title, QStringLiteral("0xA"));
    QCOMPARE(boxes[0].text, QStringLiteral("Bereichsfehler"));
    // The \" 3 4\" was cleared before the report came up.
    QCOMPARE(boxes[0].snapshot, QString());
    QCOMPARE(dialog.buffer().toPlainText(), QString());
}

// The last column names the box that must be refused. The rows cover what does not count as a
// number and the first values beyond the ranges allowed.
void FieldReadFrmTest::badNumberTextEndsThePressBeforeAnything_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("refused");

    QTest::newRow("letters in the block") << "abc"
                                          << "0"
                                          << "0"
                                          << "txtblkNr";
    // The start is a signed 16-bit number, so 32767 is the last value accepted.
    QTest::newRow("start beyond 16 bits") << "0"
                                          << "32768"
                                          << "0"
                                          << "txtStartNr";
    QTest::newRow("empty amount") << "0"
                                  << "0"
                                  << ""
                                  << "txtAmount";
    // The amount has 32 bits; 2147483647 is accepted by the read rows above, and this is one more.
    QTest::newRow("amount beyond 32 bits") << "0"
                                           << "0"
                                           << "2147483648"
                                           << "txtAmount";
    QTest::newRow("fraction") << "0"
                              << "0"
                              << "1.5"
                              << "txtAmount";
    // Blanks are not trimmed, so even a leading one makes the text invalid.
    QTest::newRow("blank before a number") << " 1"
                                           << "0"
                                           << "0"
                                           << "txtblkNr";
    // Start and amount are both bad, and the start is the one reported: checking goes block,
    // start, amount and stops at the first failure.
    QTest::newRow("the first bad text counts") << "1"
                                               << "x"
                                               << "y"
                                               << "txtStartNr";
}

void FieldReadFrmTest::badNumberTextEndsThePressBeforeAnything()
{
    QFETCH(QString, block);
    QFETCH(QString, start);
    QFETCH(QString, amount);
    QFETCH(QString, refused);

    FieldReadDialog dialog;
    dialog.bench.library.script("field_read_ex6", {ScriptedAnswer(0, {5, 6})});
    // A good read comes first, so that there is a list to keep and a recorded call to count from.
    EnterType(dialog.type(), QStringLiteral("Datenbyte"));
    Operator::Retype(dialog.box("txtAmount"), QStringLiteral("2"));
    dialog.press();
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 5 6"));

    Operator::Retype(dialog.box("txtblkNr"), block);
    Operator::Retype(dialog.box("txtStartNr"), start);
    Operator::Retype(dialog.box("txtAmount"), amount);
    dialog.press();

    // Still the one call from the good read: the refused press reached no library function at all,
    // not even the one for error texts.
    QCOMPARE(dialog.bench.library.calls.size(), std::size_t(1));
    const auto &boxes = dialog.bench.presenter.boxes;
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QStringLiteral("K4 Test"));
    QCOMPARE(boxes[0].text, QStringLiteral("value not correct"));
    // The earlier list stays, since the press ended before the buffer was cleared.
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 5 6"));
    QLineEdit &box = dialog.box(refused.toLatin1().constData());
    QCOMPARE(QApplication::focusWidget(), &box);
    // The refused text is fully selected, so typing replaces it. For the empty amount both sides
    // are empty and the comparison holds as well.
    QCOMPARE(box.selectedText(), box.text());
}

void FieldReadFrmTest::closeBoxReinitialises()
{
    FieldReadDialog dialog;
    EnterType(dialog.type(), QStringLiteral("Timerwort"));
    Operator::Retype(dialog.box("txtblkNr"), QStringLiteral("4"));
    // The amount is still 0, yet a word type lists the pair at offset 0, so the buffer is not
    // empty and the reset below has something to clear.
    dialog.press();
    QVERIFY(!dialog.buffer().toPlainText().isEmpty());

    Operator::CloseWindow(*dialog.window);
    // The same form is shown again, and the accessors need the new window before they are used.
    dialog.window = &dialog.bench.show(dialog.form);
    for (const char *name : {"txtblkNr", "txtStartNr", "txtAmount"})
        QCOMPARE(dialog.box(name).text(), QStringLiteral("0"));
    // Still six entries: opening again must not append the names a second time.
    QCOMPARE(dialog.type().count(), 6);
    QCOMPARE(dialog.type().currentText(), QString());
    QCOMPARE(dialog.buffer().toPlainText(), QString());
}

QTEST_MAIN(FieldReadFrmTest)
#include "tst_field_read_frm.moc"
