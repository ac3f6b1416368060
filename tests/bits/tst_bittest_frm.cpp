/*
 * Drives the bit test dialog against scripted library answers, so no controller is needed. A test
 * opens the dialog, types into its boxes and presses the button, then compares the calls that
 * reached the library, the message boxes that the presenter collected and the text left in the
 * controls. Answers have to be scripted before the press that uses them, because the call is made
 * during the click. A press passes the marker byte, the bit number and a starting bit value of 0,
 * and only a result code of 0 lets the returned value into the value box.
 */
#include "BITTEST_FRM.h"
#include "TestBench.h"
#include "ValidatedNumberField.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// The test dialog opened as from the menu, with its controls at hand.
struct BitTestDialog {
    // The members are ready when this body runs, so txtValue can be used. The function records the
    // value box's text for each reported box, which lets a test see what stood there while the box
    // was up. It captures this, so the struct must stay where it was built.
    BitTestDialog()
    {
        bench.presenter.snapshot = [this] {
            return txtValue.text();
        };
    }

    // The order of these members matters, since they are initialised from top to bottom: the form
    // needs the bench's services, the window needs the form, and the controls are looked up in the
    // window. Destruction runs the other way, so the form goes before the bench it refers to.
    TestBench bench;
    BITTEST_FRM form{bench.services};
    QDialog &window = bench.show(form);
    QLineEdit &txtMbNr = Control<QLineEdit>(window, "txtMbNr");
    QLineEdit &txtBitNr = Control<QLineEdit>(window, "txtBitNr");
    QLineEdit &txtValue = Control<QLineEdit>(window, "txtValue");
    QPushButton &IDOK = Control<QPushButton>(window, "IDOK");

    // A press that reads the given byte.
    void read(std::int64_t value)
    {
        // Result code 0, no buffer contents, and the value that the library writes into the bit
        // value argument. The answer must be in place before the click.
        bench.library.script("mb_bittest_ex6", {ScriptedAnswer(0, {}, value)});
        Operator::Click(IDOK);
    }
};

} // namespace

// Each slot builds its own BitTestDialog, so no test depends on what another left behind. Qt Test
// runs a slot ending in _data first and then calls its namesake once for each row.
class BitTestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formIsLaidOutAsGiven();
    void initialContentsTestBit0OfMarkerByte0();
    void readShowsTheWholeByteAndNoBox_data();
    void readShowsTheWholeByteAndNoBox();
    void inputsReachTheLibraryAsTyped_data();
    void inputsReachTheLibraryAsTyped();
    void failureKeepsTheEarlierValue();
    void missingEntryPointKeepsTheEarlierValue();
    void typedValueIsIgnoredAndReplaced();
    void badTextIsRefusedBeforeAnyCall_data();
    void badTextIsRefusedBeforeAnyCall();
    void closeBoxInitialisesTheNextOpening();
};

void BitTestTest::formIsLaidOutAsGiven()
{
    BitTestDialog dialog;
    QCOMPARE(dialog.window.objectName(), QStringLiteral("BITTEST_FRM"));
    QCOMPARE(dialog.window.windowTitle(), QStringLiteral("mb_BitTest"));
    QCOMPARE(dialog.window.size(), QSize(312, 149));
    auto &frame = Control<QGroupBox>(dialog.window, "Frame2");
    QCOMPARE(frame.title(), QStringLiteral("Bit Test"));

    // The value box shows a result and sits outside the frame that holds the two inputs, hence the
    // separate flag.
    const struct {
        const char *label;
        const char *caption;
        QLineEdit *box;
        bool inFrame;
    } fields[] = {{"Label1", "MerkerByte", &dialog.txtMbNr, true},
                  {"Label4", "BitNr", &dialog.txtBitNr, true},
                  {"Label3", "Bit-Value", &dialog.txtValue, false}};
    for (const auto &field : fields) {
        auto &label = Control<QLabel>(dialog.window, field.label);
        QCOMPARE(label.text(), QString::fromUtf8(field.caption));
        // The buddy ties the caption to its box, so a label wired to the wrong box fails here even
        // when both look right.
        QCOMPARE(label.buddy(), field.box);
        QCOMPARE(frame.isAncestorOf(field.box), field.inFrame);
    }
    // This limit holds for typing only; a value read from the library may be wider, as the data
    // rows further down show.
    QCOMPARE(dialog.txtValue.maxLength(), 1);
    QCOMPARE(dialog.IDOK.text(), QStringLiteral("lesen/read"));
    QVERIFY(dialog.IDOK.isDefault());

    dialog.txtMbNr.setFocus(Qt::TabFocusReason);
    // The list starts with the second stop because focus is already on the first. The value box
    // comes after the button, and one more Tab returns to the start, which proves that no other
    // control takes focus in between.
    for (QWidget *next : std::initializer_list<QWidget *>{&dialog.txtBitNr, &dialog.IDOK,
                                                          &dialog.txtValue, &dialog.txtMbNr}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void BitTestTest::initialContentsTestBit0OfMarkerByte0()
{
    BitTestDialog dialog;
    QCOMPARE(dialog.txtMbNr.text(), QStringLiteral("0"));
    QCOMPARE(dialog.txtBitNr.text(), QStringLiteral("0"));
    QCOMPARE(dialog.txtValue.text(), QString());

    dialog.read(1);
    dialog.read(0);

    // Each press starts from a bit value of 0, whatever the previous read left.
    const auto calls = dialog.bench.library.calls;
    QCOMPARE(calls.size(), std::size_t(2));
    for (const RecordedCall &call : calls) {
        QCOMPARE(call.entryPoint, std::string("mb_bittest_ex6"));
        // The first read left 1 behind, so a form that reused its variable would record {0, 0, 1}
        // for the second call.
        QCOMPARE(call.values, (std::vector<std::int64_t>{0, 0, 0}));
    }
    QCOMPARE(dialog.txtValue.text(), QStringLiteral("0"));
    QVERIFY(dialog.bench.presenter.boxes.empty());
}

// The rows with two and three digits matter most: the value box accepts one typed character, yet
// 10 and 255 have to appear in full. The column names must match the QFETCH names in the test.
void BitTestTest::readShowsTheWholeByteAndNoBox_data()
{
    QTest::addColumn<std::int64_t>("byte");
    QTest::addColumn<QString>("shown");

    QTest::newRow("0") << std::int64_t(0) << "0";
    QTest::newRow("1") << std::int64_t(1) << "1";
    QTest::newRow("9") << std::int64_t(9) << "9";
    QTest::newRow("two digits") << std::int64_t(10) << "10";
    QTest::newRow("255") << std::int64_t(255) << "255";
}

void BitTestTest::readShowsTheWholeByteAndNoBox()
{
    QFETCH(std::int64_t, byte);
    QFETCH(QString, shown);

    BitTestDialog dialog;
    dialog.read(byte);
    QCOMPARE(dialog.txtValue.text(), shown);
    QVERIFY(dialog.bench.presenter.boxes.empty());

    // After a wide value the next read shows its own text, and typing is back to one character.
    dialog.read(1);
    QCOMPARE(dialog.txtValue.text(), QStringLiteral("1"));
    // The box takes only the first character of the two. In the row for 255 its text goes from
    // "255" to "1" and then to "7", so showing the wide value has not left a wider limit behind.
    Operator::Retype(dialog.txtValue, QStringLiteral("78"));
    QCOMPARE(dialog.txtValue.text(), QStringLiteral("7"));
}

// The form checks that a number fits its argument type and not that it makes sense: bit 8 lies
// outside a byte but inside 0 to 255, so it is passed on. The marker byte rows take in both ends
// of the 16-bit range. The last number of each list is the starting bit value.
void BitTestTest::inputsReachTheLibraryAsTyped_data()
{
    QTest::addColumn<QString>("markerByte");
    QTest::addColumn<QString>("bit");
    QTest::addColumn<std::vector<std::int64_t>>("passed");

    QTest::newRow("bit 8") << "4"
                           << "8" << std::vector<std::int64_t>{4, 8, 0};
    QTest::newRow("bit 255") << "4"
                             << "255" << std::vector<std::int64_t>{4, 255, 0};
    QTest::newRow("marker byte -1") << "-1"
                                    << "3" << std::vector<std::int64_t>{-1, 3, 0};
    QTest::newRow("marker byte -32768") << "-32768"
                                        << "7" << std::vector<std::int64_t>{-32768, 7, 0};
    QTest::newRow("marker byte 32767") << "32767"
                                       << "0" << std::vector<std::int64_t>{32767, 0, 0};
}

void BitTestTest::inputsReachTheLibraryAsTyped()
{
    QFETCH(QString, markerByte);
    QFETCH(QString, bit);
    QFETCH(std::vector<std::int64_t>, passed);

    BitTestDialog dialog;
    Operator::Retype(dialog.txtMbNr, markerByte);
    Operator::Retype(dialog.txtBitNr, bit);
    // The library answers 1 while the recorded third argument stays 0, because the call is
    // recorded with the values it was given and not with those it returned.
    dialog.read(1);

    QCOMPARE(dialog.bench.library.calls.size(), std::size_t(1));
    QCOMPARE(dialog.bench.library.calls.front().values, passed);
    QCOMPARE(dialog.txtValue.text(), QStringLiteral("1"));
    QCOMPARE(dialog.txtMbNr.text(), markerByte);
    QCOMPARE(dialog.txtBitNr.text(), bit);
}

void BitTestTest::failureKeepsTheEarlierValue()
{
    BitTestDialog dialog;
    dialog.read(1);
    // The library writes into the bit value and fails all the same: the byte is not shown.
    dialog.bench.library.script("mb_bittest_ex6",
                                {ScriptedAnswer(28785, {}, 0), ScriptedAnswer(-2, {}, 0)});
    // The first message lookup returns a text and the second returns none, one for each of the two
    // failing presses.
    dialog.bench.library.script(
        "GetErrorMessage_ex6",
        {ScriptedAnswer(0, LibraryText("Bitnummer falsch / bad bit number")), ScriptedAnswer(0)});

    Operator::Click(dialog.IDOK);
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    const ShownBox &report = dialog.bench.presenter.boxes[0];
    // The title is the result code in hexadecimal: 28785 is 0x7071.
    QCOMPARE(report.title, QStringLiteral("0x7071"));
    QCOMPARE(report.text, QStringLiteral("Bitnummer falsch / bad bit number"));
    // The snapshot was taken while the report was up, so the old value was also in place then and
    // was not merely put back afterwards.
    QCOMPARE(report.snapshot, QStringLiteral("1"));
    QCOMPARE(dialog.txtValue.text(), QStringLiteral("1"));

    Operator::Click(dialog.IDOK);
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(2));
    // A negative code appears as its 32-bit pattern, so -2 becomes 0xFFFFFFFE. A missing message
    // text still gives a box, with the title alone to identify the failure.
    QCOMPARE(dialog.bench.presenter.boxes[1].title, QStringLiteral("0xFFFFFFFE"));
    QCOMPARE(dialog.bench.presenter.boxes[1].text, QString());
    QCOMPARE(dialog.txtValue.text(), QStringLiteral("1"));
}

void BitTestTest::missingEntryPointKeepsTheEarlierValue()
{
    BitTestDialog dialog;
    dialog.read(1);
    dialog.bench.library.remove("mb_bittest_ex6");
    Operator::Click(dialog.IDOK);
    // The one recorded call is the earlier read; the press after the removal adds none and gives a
    // box that names the entry point.
    QCOMPARE(dialog.bench.library.calls.size(), std::size_t(1));
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    QVERIFY(dialog.bench.presenter.boxes.front().text.contains(QStringLiteral("mb_bittest_ex6")));
    QCOMPARE(dialog.txtValue.text(), QStringLiteral("1"));
}

void BitTestTest::typedValueIsIgnoredAndReplaced()
{
    BitTestDialog dialog;
    // The 7 is the telling case: it is a valid number, so it would reach the third argument if the
    // form read this box. The empty text shows that the box is not checked either.
    for (const QString &typed : {QStringLiteral("x"), QStringLiteral("7"), QString()}) {
        Operator::Retype(dialog.txtValue, typed);
        dialog.read(0);
        QCOMPARE(dialog.bench.library.calls.back().values, (std::vector<std::int64_t>{0, 0, 0}));
        QCOMPARE(dialog.txtValue.text(), QStringLiteral("0"));
    }
    QVERIFY(dialog.bench.presenter.boxes.empty());
}

// The numeric rows lie just outside the argument types: 256 and -1 for the bit number, 32768 for
// the marker byte. The last row has two bad boxes and expects the bit number to be reported, which
// fixes the order of checking.
void BitTestTest::badTextIsRefusedBeforeAnyCall_data()
{
    QTest::addColumn<QString>("markerByte");
    QTest::addColumn<QString>("bit");
    QTest::addColumn<QString>("offending");

    QTest::newRow("bit 256") << "0"
                             << "256"
                             << "txtBitNr";
    QTest::newRow("bit -1") << "0"
                            << "-1"
                            << "txtBitNr";
    QTest::newRow("bit x") << "0"
                           << "x"
                           << "txtBitNr";
    QTest::newRow("bit empty") << "0"
                               << ""
                               << "txtBitNr";
    QTest::newRow("marker byte empty") << ""
                                       << "0"
                                       << "txtMbNr";
    QTest::newRow("marker byte 32768") << "32768"
                                       << "0"
                                       << "txtMbNr";
    QTest::newRow("marker byte 1.5") << "1.5"
                                     << "0"
                                     << "txtMbNr";
    QTest::newRow("bit number before marker byte") << ""
                                                   << "256"
                                                   << "txtBitNr";
}

void BitTestTest::badTextIsRefusedBeforeAnyCall()
{
    QFETCH(QString, markerByte);
    QFETCH(QString, bit);
    QFETCH(QString, offending);

    BitTestDialog dialog;
    dialog.read(1);
    // Taken after a successful read, so the test can tell a refused press from one that reached
    // the library, and the value box holds a 1 that the refusal must leave alone.
    const std::size_t callsBefore = dialog.bench.library.calls.size();

    Operator::Retype(dialog.txtMbNr, markerByte);
    Operator::Retype(dialog.txtBitNr, bit);
    Operator::Click(dialog.IDOK);

    QCOMPARE(dialog.bench.library.calls.size(), callsBefore);
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(dialog.bench.presenter.boxes.front().title, k4::kApplicationTitle);
    QCOMPARE(dialog.bench.presenter.boxes.front().text, kValueNotCorrect);
    auto &box = Control<QLineEdit>(dialog.window, qPrintable(offending));
    QCOMPARE(QApplication::focusWidget(), &box);
    // The whole text is selected, so the next key typed replaces it. In the rows with an empty box
    // both sides are empty and the comparison still holds.
    QCOMPARE(box.selectedText(), box.text());
    QCOMPARE(dialog.txtMbNr.text(), markerByte);
    QCOMPARE(dialog.txtBitNr.text(), bit);
    QCOMPARE(dialog.txtValue.text(), QStringLiteral("1"));
}

void BitTestTest::closeBoxInitialisesTheNextOpening()
{
    BitTestDialog dialog;
    Operator::Retype(dialog.txtMbNr, QStringLiteral("12"));
    Operator::Retype(dialog.txtBitNr, QStringLiteral("5"));
    // A three-digit value is left in the box before closing, so both its text and its typing limit
    // have something to be reset from.
    dialog.read(255);
    Operator::CloseWindow(dialog.window);

    // The controls are looked up again in the window that show returns, because the references in
    // dialog were taken from the window just closed.
    QDialog &again = dialog.bench.show(dialog.form);
    QCOMPARE(Control<QLineEdit>(again, "txtMbNr").text(), QStringLiteral("0"));
    QCOMPARE(Control<QLineEdit>(again, "txtBitNr").text(), QStringLiteral("0"));
    QCOMPARE(Control<QLineEdit>(again, "txtValue").text(), QString());
    QCOMPARE(Control<QLineEdit>(again, "txtValue").maxLength(), 1);
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(BitTestTest)
#include "tst_bittest_frm.moc"
