/*
 * Checks the block diagnosis dialog: the type and number the operator enters go into a
 * bst_read_diag_ex6 call, and six single bytes of the 256-byte answer fill the date and time
 * boxes. DiagDialog holds the form and its controls for both setups, the recording fake in
 * FakeDiagDialog and the simulator. The fake's tests script answers before pressing, then compare
 * the boxes, the recorded calls and any message box. A number that cannot be used stops the press
 * before the library is reached, and a failed read leaves the last date standing.
 */
#include "BST_DIAG_FRM.h"
#include "SimulatorBench.h"
#include "TestBench.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <iterator>

namespace {

// This order is shared by date(), the tool texts and the simulator's limits, which are all matched
// by index. It is not the order of the answer, where the second comes before the minute and the
// hour.
const char *const kDateBoxes[] = {"txtHour", "txtMin", "txtSec", "txtDay", "txtMon", "txtYear"};

// The block diagnosis dialog, open, with its controls at hand.
struct DiagDialog {
    // The form is built first from the services, and window is set once it is shown. Whatever owns
    // the services has to outlive this object.
    explicit DiagDialog(Services services)
        : form(services)
    {
        window = &ShowActive(form);
    }

    BST_DIAG_FRM form;
    QDialog *window = nullptr;

    QComboBox &type() { return Control<QComboBox>(*window, "ComboBlkTyp"); }
    QLineEdit &box(const char *name) { return Control<QLineEdit>(*window, name); }
    QLineEdit &blockNumber() { return box("txtBlkNr"); }
    void press() { Operator::Click(Control<QPushButton>(*window, "IDOK")); }
    // Hour, minute, second, day, month and year as the boxes show them.
    QStringList date()
    {
        QStringList texts;
        for (const char *name : kDateBoxes)
            texts << box(name).text();
        return texts;
    }
    // Closes the window as a whole, not through a button, and takes the pointer from the form
    // again, since the control lookups go through it.
    void reopen()
    {
        Operator::CloseWindow(*window);
        window = &form.window();
        window->show();
    }
};

// The dialog against the recording fake.
struct FakeDiagDialog {
    // bench must stand before dialog, because the dialog is opened with its services while the
    // members are being built.
    TestBench bench;
    DiagDialog dialog{bench.services};

    FakeDiagDialog()
    {
        // Keeps the six date texts with a recorded message box, joined by bars, so a test can see
        // what was shown during the report. The lambda holds this, so the object must stay in
        // place.
        bench.presenter.snapshot = [this] {
            return dialog.date().join(u'|');
        };
    }
    std::vector<RecordedCall> reads() const { return bench.library.callsOf("bst_read_diag_ex6"); }
};

// A 256-byte answer holding the six date bytes at their places and `filler` everywhere else.
std::vector<std::uint8_t> DateBytes(int second, int minute, int hour, int day, int month, int year,
                                    std::uint8_t filler = 0)
{
    // The six values sit four bytes apart, from 4 to 24. A filler other than 0 makes a read of any
    // neighbouring byte visible. The year byte counts from 1900, so 105 stands for 2005.
    std::vector<std::uint8_t> bytes(256, filler);
    bytes[4] = std::uint8_t(second);
    bytes[8] = std::uint8_t(minute);
    bytes[12] = std::uint8_t(hour);
    bytes[16] = std::uint8_t(day);
    bytes[20] = std::uint8_t(month);
    bytes[24] = std::uint8_t(year);
    return bytes;
}

} // namespace

// Each test opens its own dialog, so entries, dates and scripts do not carry over from one test to
// another.
class BstDiagFrmTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowHoldsItsControlsInitialised();
    void largestDateShowsWholeAndEachBoxSaysWhatItHolds();
    void typeAndNumberReachTheLibrary_data();
    void typeAndNumberReachTheLibrary();
    void dateBytesGoToTheirBoxes_data();
    void dateBytesGoToTheirBoxes();
    void failedReadKeepsTheLastDateAndReports_data();
    void failedReadKeepsTheLastDateAndReports();
    void blockNumberThatIsNoNumberMakesNoCall_data();
    void blockNumberThatIsNoNumberMakesNoCall();
    void closeBoxInitialisesAgain();
    void simulatorGivesTheTimeOfADataBlock();
};

void BstDiagFrmTest::windowHoldsItsControlsInitialised()
{
    FakeDiagDialog fake;
    DiagDialog &dialog = fake.dialog;
    QDialog &window = *dialog.window;
    QCOMPARE(window.objectName(), QStringLiteral("BST_DIAG_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Baustein Diagnose"));
    QCOMPARE(window.size(), QSize(314, 98));
    // The six date boxes show their largest values whole and still fit the given width.
    QVERIFY(window.minimumSizeHint().width() <= 314);

    // The date row has one label for six boxes, and it points at the first of them, txtHour.
    const struct {
        const char *label, *text, *input;
    } rows[] = {{"Label2", "Bausteintyp:", "ComboBlkTyp"},
                {"Label1", "Bausteinnummer:", "txtBlkNr"},
                {"Label3", "Datum/Uhrzeit:", "txtHour"}};
    for (const auto &row : rows) {
        QLabel &label = Control<QLabel>(window, row.label);
        QCOMPARE(label.text(), QString::fromUtf8(row.text));
        QCOMPARE(label.buddy(), &Control<QWidget>(window, row.input));
    }
    // The number box has no name of its own set here; a screen reader gets it from the label that
    // has the box as its buddy. The pointer is checked first because a widget may have no
    // accessible interface.
    QAccessibleInterface *named = QAccessible::queryAccessibleInterface(&dialog.blockNumber());
    QVERIFY(named);
    QCOMPARE(named->text(QAccessible::Name), QStringLiteral("Bausteinnummer:"));

    QComboBox &type = dialog.type();
    QVERIFY(type.isEditable());
    QCOMPARE(type.count(), 3);
    QCOMPARE(type.itemText(0), QStringLiteral("DB"));
    QCOMPARE(type.itemText(1), QStringLiteral("FB"));
    QCOMPARE(type.itemText(2), QStringLiteral("FC"));
    // The list is filled but nothing is chosen. Since the box is editable, index and text are
    // checked separately.
    QCOMPARE(type.currentIndex(), -1);
    QCOMPARE(type.currentText(), QString());
    QCOMPARE(dialog.blockNumber().text(), QStringLiteral("0"));
    QCOMPARE(dialog.date(), QStringList(6, QString()));

    auto &read = Control<QPushButton>(window, "IDOK");
    QCOMPARE(read.text(), QStringLiteral("lesen/read"));
    QVERIFY(read.isDefault());

    // Tab walks from the top down; the row of date boxes from hour to year.
    const char *const order[] = {"ComboBlkTyp", "txtBlkNr", "IDOK",   "txtHour", "txtMin",
                                 "txtSec",      "txtDay",   "txtMon", "txtYear"};
    // Follows the focus chain instead of sending keys. The chain also holds widgets that Tab
    // passes over: labels, which take no focus, and parts that hand theirs on, such as the line
    // edit inside an editable combo box. Both are skipped before the name is compared.
    QWidget *at = &Control<QWidget>(window, order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        at = at->nextInFocusChain();
        while (at->focusPolicy() == Qt::NoFocus || at->focusProxy())
            at = at->nextInFocusChain();
        QCOMPARE(at->objectName(), QString::fromLatin1(order[i]));
    }
    QVERIFY(fake.bench.library.calls.empty());
}

void BstDiagFrmTest::largestDateShowsWholeAndEachBoxSaysWhatItHolds()
{
    FakeDiagDialog fake;
    // 255 in each byte gives the widest texts the boxes can get: three digits each, and 1900 + 255
    // = 2155 for the year.
    fake.bench.library.script("bst_read_diag_ex6",
                              {ScriptedAnswer(0, DateBytes(255, 255, 255, 255, 255, 255))});
    fake.dialog.press();
    QCOMPARE(fake.dialog.date(), (QStringList{"255", "255", "255", "255", "255", "2155"}));

    // Matched with kDateBoxes by index, so both lists have to keep the same order. The tool texts
    // matter because five of the six boxes have no label.
    const char *const meanings[] = {"Stunde/hour", "Minute/minute", "Sekunde/second",
                                    "Tag/day",     "Monat/month",   "Jahr/year"};
    for (std::size_t i = 0; i < std::size(kDateBoxes); ++i) {
        QLineEdit &box = fake.dialog.box(kDateBoxes[i]);
        QCOMPARE(box.toolTip(), QString::fromUtf8(meanings[i]));
        // The room for text inside the frame and margins (the line edit keeps 2 pixels free on
        // either side) holds the whole text.
        QStyleOptionFrame option;
        option.initFrom(&box);
        // initFrom does not fill in the frame width. Left at 0, the room could come out wider than
        // it really is, and a text that is cut off would pass.
        option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
        const QRect room = box.style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, &box)
                               .marginsRemoved(box.textMargins());
        QVERIFY2(box.fontMetrics().horizontalAdvance(box.text()) <= room.width() - 4,
                 kDateBoxes[i]);
    }
}

// entry says how the type gets into the box: left alone, picked from the list or typed. code and
// number are what the library must then receive.
void BstDiagFrmTest::typeAndNumberReachTheLibrary_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("numberText");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("number");

    QTest::newRow("no type chosen") << "none"
                                    << ""
                                    << "300" << 0 << 300;
    QTest::newRow("DB chosen") << "choose"
                               << "DB"
                               << "1" << 10 << 1;
    QTest::newRow("FB chosen") << "choose"
                               << "FB"
                               << "2" << 14 << 2;
    QTest::newRow("FC chosen") << "choose"
                               << "FC"
                               << "0" << 12 << 0;
    // Typing a listed name works like choosing it. These rows also carry the limits of the number,
    // 32767 and -32768, which are both accepted.
    QTest::newRow("DB typed") << "type"
                              << "DB"
                              << "32767" << 10 << 32767;
    QTest::newRow("FB typed") << "type"
                              << "FB"
                              << "-32768" << 14 << -32768;
    QTest::newRow("FC typed") << "type"
                              << "FC"
                              << "-1" << 12 << -1;
    // A type counts only when the text matches exactly. Another case, a trailing blank or an
    // unlisted name gives code 0, the same as no type at all, and the call is still made without a
    // message.
    QTest::newRow("db typed") << "type"
                              << "db"
                              << "10" << 0 << 10;
    QTest::newRow("Fc typed") << "type"
                              << "Fc"
                              << "10" << 0 << 10;
    QTest::newRow("DB and a blank") << "type"
                                    << "DB "
                                    << "10" << 0 << 10;
    QTest::newRow("other text") << "type"
                                << "OB"
                                << "1" << 0 << 1;
}

void BstDiagFrmTest::typeAndNumberReachTheLibrary()
{
    QFETCH(QString, entry);
    QFETCH(QString, typeText);
    QFETCH(QString, numberText);
    QFETCH(int, code);
    QFETCH(int, number);

    FakeDiagDialog fake;
    DiagDialog &dialog = fake.dialog;
    if (entry == u"choose")
        Operator::Choose(dialog.type(), typeText);
    else if (entry == u"type")
        Operator::Type(dialog.type(), typeText);
    // The number is entered after the type, so a press reads both from the boxes at that moment,
    // not from an earlier change.
    Operator::Retype(dialog.blockNumber(), numberText);
    // The first answer fills the buffer, so that a buffer kept between presses would show.
    fake.bench.library.script("bst_read_diag_ex6",
                              {ScriptedAnswer(0, std::vector<std::uint8_t>(256, 0xEE))});
    dialog.press();
    dialog.press();

    // The press leaves the typed text as it is; "DB " keeps its blank and "db" its case.
    QCOMPARE(dialog.type().currentText(), typeText);
    const auto reads = fake.reads();
    QCOMPARE(reads.size(), std::size_t(2));
    for (const RecordedCall &call : reads) {
        // The two presses must send the same values. 256 is the length of the buffer that goes
        // with them.
        QCOMPARE(call.values, (std::vector<std::int64_t>{code, number, 1, 256, 0}));
        // Recorded before the answer is written. A buffer reused from the first press would hold
        // 0xEE here on the second.
        QCOMPARE(call.bytes, std::vector<std::uint8_t>(256, 0));
    }
    QVERIFY(fake.bench.presenter.boxes.empty());
}

void BstDiagFrmTest::dateBytesGoToTheirBoxes_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<std::vector<std::uint8_t>>("bytes");
    QTest::addColumn<QStringList>("date");

    // What a zeroed buffer looks like in the boxes: the year is 0 + 1900, and day and month show 0
    // although no calendar has them.
    const QStringList zeroDate{"0", "0", "0", "0", "0", "1900"};
    QTest::newRow("0, nothing written") << 0 << std::vector<std::uint8_t>{} << zeroDate;
    // 28774 is a second success code for this read: it fills the boxes just as 0 does and raises
    // no box.
    QTest::newRow("28774, nothing written") << 28774 << std::vector<std::uint8_t>{} << zeroDate;
    // Six different values, so two boxes swapped would show. The bytes are given from second to
    // hour, but the boxes run from hour to second: 59, 7, 23 becomes 23, 7, 59.
    QTest::newRow("each byte its box") << 0 << DateBytes(59, 7, 23, 31, 12, 105)
                                       << QStringList{"23", "7", "59", "31", "12", "2005"};
    QTest::newRow("28774 like 0") << 28774 << DateBytes(1, 2, 3, 4, 5, 6)
                                  << QStringList{"3", "2", "1", "4", "5", "1906"};
    // 200 in the other 250 bytes. If a value were read wider than one byte, or from the wrong
    // place, its box would not show 0.
    QTest::newRow("only the six bytes are read")
        << 0 << DateBytes(0, 0, 0, 0, 0, 0, 200) << zeroDate;
    QTest::newRow("highest bytes") << 0 << DateBytes(255, 255, 255, 255, 255, 255)
                                   << QStringList{"255", "255", "255", "255", "255", "2155"};
    // The dialog does no calendar check: month 13 is shown as it came.
    QTest::newRow("month as delivered")
        << 0 << DateBytes(0, 0, 0, 1, 13, 99) << QStringList{"0", "0", "0", "1", "13", "1999"};
}

void BstDiagFrmTest::dateBytesGoToTheirBoxes()
{
    QFETCH(int, result);
    QFETCH(std::vector<std::uint8_t>, bytes);
    QFETCH(QStringList, date);

    FakeDiagDialog fake;
    fake.bench.library.script("bst_read_diag_ex6", {ScriptedAnswer(result, bytes)});
    fake.dialog.press();

    QCOMPARE(fake.dialog.date(), date);
    QVERIFY(fake.bench.presenter.boxes.empty());
    // The code is kept as it came, so 28774 is not turned into 0 even though it is treated as
    // success.
    QCOMPARE(fake.bench.results.lastResult(), result);
}

void BstDiagFrmTest::failedReadKeepsTheLastDateAndReports_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("title");

    // The title is the code in hexadecimal: 28720 is 0x7030. A negative code appears as its 32
    // bits, so -1 becomes 0xFFFFFFFF.
    QTest::newRow("no connection") << 28720 << "0x7030";
    // The order number dialog accepts 28801, this one does not: which codes count as success is
    // decided for each call.
    QTest::newRow("success of another dialog") << 28801 << "0x7081";
    QTest::newRow("negative") << -1 << "0xFFFFFFFF";
}

void BstDiagFrmTest::failedReadKeepsTheLastDateAndReports()
{
    QFETCH(int, result);
    QFETCH(QString, title);

    FakeDiagDialog fake;
    // The failing answer also carries bytes, all 1. They would show as 1 and 1901 if the dialog
    // used the buffer without looking at the result first.
    fake.bench.library.script("bst_read_diag_ex6",
                              {ScriptedAnswer(0, DateBytes(30, 20, 10, 9, 8, 107)),
                               ScriptedAnswer(result, DateBytes(1, 1, 1, 1, 1, 1))});
    fake.bench.library.script("GetErrorMessage_ex6",
                              {ScriptedAnswer(0, LibraryText("Baustein fehlt"))});
    fake.dialog.press();
    // 107 + 1900 = 2007, and the time is turned round from 30, 20, 10 to hour 10, minute 20,
    // second 30.
    const QStringList shown{"10", "20", "30", "9", "8", "2007"};
    QCOMPARE(fake.dialog.date(), shown);

    fake.dialog.press();
    QCOMPARE(fake.dialog.date(), shown);
    QCOMPARE(fake.bench.presenter.boxes.size(), std::size_t(1));
    const ShownBox &box = fake.bench.presenter.boxes.front();
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, QStringLiteral("Baustein fehlt"));
    // The old date is still there while the box is up, so it is not cleared first and restored
    // later.
    QCOMPARE(box.snapshot, shown.join(u'|'));
    const auto errorLookups = fake.bench.library.callsOf("GetErrorMessage_ex6");
    // One lookup for two presses: the successful read asks for no error text, and the failed one
    // passes on its own code.
    QCOMPARE(errorLookups.size(), std::size_t(1));
    QCOMPARE(errorLookups.front().values.front(), std::int64_t(result));
}

void BstDiagFrmTest::blockNumberThatIsNoNumberMakesNoCall_data()
{
    QTest::addColumn<QString>("numberText");

    // The number must be plain digits with an optional minus sign, from -32768 to 32767. A lenient
    // parser such as strtol would take the last three rows as 12, 7 and 7; here they are refused.
    QTest::newRow("empty") << "";
    QTest::newRow("above 32767") << "32768";
    QTest::newRow("below -32768") << "-32769";
    QTest::newRow("letters after digits") << "12a";
    QTest::newRow("leading blank") << " 7";
    QTest::newRow("plus sign") << "+7";
}

void BstDiagFrmTest::blockNumberThatIsNoNumberMakesNoCall()
{
    QFETCH(QString, numberText);

    FakeDiagDialog fake;
    DiagDialog &dialog = fake.dialog;
    // A good read comes first so that there is a date to lose. Both it and the count of calls are
    // noted before the bad number is entered.
    fake.bench.library.script("bst_read_diag_ex6",
                              {ScriptedAnswer(0, DateBytes(3, 2, 1, 6, 5, 4))});
    Operator::Choose(dialog.type(), QStringLiteral("DB"));
    dialog.press();
    const QStringList shown = dialog.date();
    const std::size_t calls = fake.bench.library.calls.size();

    Operator::Retype(dialog.blockNumber(), numberText);
    dialog.press();

    // The count covers all entry points, so no error text is looked up either: this message is the
    // dialog's own and has a fixed title instead of a code.
    QCOMPARE(fake.bench.library.calls.size(), calls);
    QCOMPARE(fake.bench.presenter.boxes.size(), std::size_t(1));
    const ShownBox &box = fake.bench.presenter.boxes.front();
    QCOMPARE(box.title, QStringLiteral("K4 Test"));
    QCOMPARE(box.text, QStringLiteral("value not correct"));
    QCOMPARE(box.snapshot, shown.join(u'|'));
    QCOMPARE(dialog.date(), shown);
    // The refused text stays in the box, focused and fully selected, so that the next key typed
    // replaces it.
    QCOMPARE(QApplication::focusWidget(), &dialog.blockNumber());
    QCOMPARE(dialog.blockNumber().text(), numberText);
    QCOMPARE(dialog.blockNumber().selectedText(), numberText);
    QCOMPARE(dialog.type().currentText(), QStringLiteral("DB"));
}

void BstDiagFrmTest::closeBoxInitialisesAgain()
{
    FakeDiagDialog fake;
    DiagDialog &dialog = fake.dialog;
    fake.bench.library.script("bst_read_diag_ex6",
                              {ScriptedAnswer(0, DateBytes(3, 2, 1, 6, 5, 4))});
    // Type, number and date are all changed from their opening state first, so each check after
    // the reopening can fail on its own.
    Operator::Choose(dialog.type(), QStringLiteral("FC"));
    Operator::Retype(dialog.blockNumber(), QStringLiteral("12"));
    dialog.press();
    QCOMPARE(dialog.date(), (QStringList{"1", "2", "3", "6", "5", "1904"}));

    dialog.reopen();
    // Still three entries: filling the list again must not add to the old ones.
    QCOMPARE(dialog.type().count(), 3);
    QCOMPARE(dialog.type().currentText(), QString());
    QCOMPARE(dialog.blockNumber().text(), QStringLiteral("0"));
    QCOMPARE(dialog.date(), QStringList(6, QString()));
}

void BstDiagFrmTest::simulatorGivesTheTimeOfADataBlock()
{
    SimulatorBench simulator;
    K4_REQUIRE_CONNECTION(simulator);
    // The dialog takes the simulator's services directly, without a bench, so it has to be
    // declared after the simulator and go before it.
    DiagDialog dialog(simulator.services());

    Operator::Choose(dialog.type(), QStringLiteral("DB"));
    Operator::Retype(dialog.blockNumber(), QStringLiteral("1"));
    dialog.press();

    QVERIFY(simulator.presenter.boxes.empty());
    // No box was shown, so the code must be one of the two that count as success for this read.
    QVERIFY(simulator.results().lastResult() == 0 || simulator.results().lastResult() == 28774);
    const QStringList date = dialog.date();
    // Limits in the order of kDateBoxes. The real time is not known in advance, so only its range
    // is checked; 2155 is the highest year one byte can give.
    const int lowest[] = {0, 0, 0, 1, 1, 1990};
    const int highest[] = {23, 59, 59, 31, 12, 2155};
    for (int i = 0; i < 6; ++i) {
        bool isNumber = false;
        // The flag is needed because toInt gives 0 for an empty box, and 0 is a valid hour, minute
        // and second.
        const int value = date[i].toInt(&isNumber);
        QVERIFY2(isNumber && value >= lowest[i] && value <= highest[i],
                 qPrintable(date.join(u' ')));
    }
}

// The test class is declared in this source file, so the moc output has to be included at its end;
// without it the class's meta-object code would be missing when linking.
QTEST_MAIN(BstDiagFrmTest)
#include "tst_bst_diag_frm.moc"
