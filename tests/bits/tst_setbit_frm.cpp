/*
 * Drives the bit setting dialog against scripted library answers. A press checks the three texts,
 * passes the marker byte, the bit number and a value reduced to 0 or 1, and ends in a single
 * message box: "OK", the library's report or a refusal. The tests compare the recorded calls, the
 * collected boxes and the unchanged texts. They also follow lastResult, which after a failure
 * holds the result of the message lookup and not that of the failed call. Answers must be scripted
 * before the click that uses them.
 */
#include "SETBIT_FRM.h"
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

// The set dialog opened as from the menu, with its controls at hand.
struct SetBitDialog {
    // The bench comes first because the form is built from its services, and the window before the
    // controls that are looked up in it; initialisation follows this order.
    TestBench bench;
    SETBIT_FRM form{bench.services};
    QDialog &window = bench.show(form);
    QLineEdit &txtMbNr = Control<QLineEdit>(window, "txtMbNr");
    QLineEdit &txtBitNr = Control<QLineEdit>(window, "txtBitNr");
    QLineEdit &txtValue = Control<QLineEdit>(window, "txtValue");
    QPushButton &IDOK = Control<QPushButton>(window, "IDOK");

    // Returned in the order marker byte, bit number, value, so a single comparison shows that a
    // press left all three boxes alone.
    QStringList texts() const { return {txtMbNr.text(), txtBitNr.text(), txtValue.text()}; }
};

} // namespace

// A fresh dialog in each slot, and in each data row, keeps recorded calls and boxes from leaking
// between tests.
class SetBitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formIsLaidOutAsGiven();
    void initialContentsSetBit0OfMarkerByte0To0();
    void inputsReachTheLibrary_data();
    void inputsReachTheLibrary();
    void failureShowsOnlyTheLibrarysReport();
    void missingEntryPointShowsOneBoxAndNoOK();
    void badTextIsRefusedBeforeAnyCall_data();
    void badTextIsRefusedBeforeAnyCall();
    void enterPressesTheSetButton();
    void closeBoxAndEscapeInitialiseTheNextOpening();
};

void SetBitTest::formIsLaidOutAsGiven()
{
    SetBitDialog dialog;
    QCOMPARE(dialog.window.objectName(), QStringLiteral("SETBIT_FRM"));
    QCOMPARE(dialog.window.windowTitle(), QStringLiteral("SetBit"));
    QCOMPARE(dialog.window.size(), QSize(282, 157));
    auto &frame = Control<QGroupBox>(dialog.window, "Frame2");
    QCOMPARE(frame.title(), QStringLiteral("Bit setzen"));

    const struct {
        const char *label;
        const char *caption;
        QLineEdit *box;
    } fields[] = {{"Label1", "MerkerByte", &dialog.txtMbNr},
                  {"Label4", "BitNr", &dialog.txtBitNr},
                  {"Label3", "Value", &dialog.txtValue}};
    for (const auto &field : fields) {
        // The label is searched for inside the frame and not in the whole window, so finding it
        // also proves where it sits. All three boxes belong to the frame here, as all three are
        // inputs.
        auto &label = Control<QLabel>(frame, field.label);
        QCOMPARE(label.text(), QString::fromUtf8(field.caption));
        QCOMPARE(label.buddy(), field.box);
        QVERIFY(frame.isAncestorOf(field.box));
    }
    // One character allows the digits 0 to 9, and also a letter, a sign or a blank, which the form
    // has to refuse itself.
    QCOMPARE(dialog.txtValue.maxLength(), 1);
    QCOMPARE(dialog.IDOK.text(), QStringLiteral("setzen/set"));
    QVERIFY(dialog.IDOK.isDefault());

    // Tab goes from top to bottom.
    dialog.txtMbNr.setFocus(Qt::TabFocusReason);
    // The value box comes before the button here, as it is an input to fill in before pressing.
    // The last step checks that Tab wraps round to the first box.
    for (QWidget *next : std::initializer_list<QWidget *>{&dialog.txtBitNr, &dialog.txtValue,
                                                          &dialog.IDOK, &dialog.txtMbNr}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void SetBitTest::initialContentsSetBit0OfMarkerByte0To0()
{
    SetBitDialog dialog;
    QCOMPARE(dialog.texts(), (QStringList{"0", "0", "0"}));

    Operator::Click(dialog.IDOK);

    QCOMPARE(dialog.bench.library.calls.size(), std::size_t(1));
    const RecordedCall &call = dialog.bench.library.calls.front();
    QCOMPARE(call.entryPoint, std::string("mb_setbit_ex6"));
    QCOMPARE(call.values, (std::vector<std::int64_t>{0, 0, 0}));
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    const ShownBox &box = dialog.bench.presenter.boxes.front();
    QCOMPARE(box.title, k4::kApplicationTitle);
    QCOMPARE(box.text, QStringLiteral("OK"));
    // One call had already been recorded when the box appeared, so "OK" is shown after the library
    // has answered and not before.
    QCOMPARE(box.callsBefore, std::size_t(1));
    QCOMPARE(dialog.bench.results.lastResult(), 0);
}

// The value is reduced before the call: 1, 5 and 9 are all passed as 1, and 0 as 0. The bit number
// and the marker byte are passed unchanged, so bit 8 and marker byte -1 get through although only
// their types bound them.
void SetBitTest::inputsReachTheLibrary_data()
{
    QTest::addColumn<QString>("markerByte");
    QTest::addColumn<QString>("bit");
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::vector<std::int64_t>>("passed");

    QTest::newRow("value 5 sets") << "0"
                                  << "0"
                                  << "5" << std::vector<std::int64_t>{0, 0, 1};
    QTest::newRow("value 1 sets") << "3"
                                  << "7"
                                  << "1" << std::vector<std::int64_t>{3, 7, 1};
    QTest::newRow("value 9 sets") << "3"
                                  << "7"
                                  << "9" << std::vector<std::int64_t>{3, 7, 1};
    QTest::newRow("value 0 clears") << "3"
                                    << "7"
                                    << "0" << std::vector<std::int64_t>{3, 7, 0};
    QTest::newRow("bit 8 as typed") << "1"
                                    << "8"
                                    << "1" << std::vector<std::int64_t>{1, 8, 1};
    QTest::newRow("bit 255 as typed") << "1"
                                      << "255"
                                      << "1" << std::vector<std::int64_t>{1, 255, 1};
    QTest::newRow("marker byte -1") << "-1"
                                    << "2"
                                    << "1" << std::vector<std::int64_t>{-1, 2, 1};
    QTest::newRow("marker byte -32768") << "-32768"
                                        << "2"
                                        << "0" << std::vector<std::int64_t>{-32768, 2, 0};
    QTest::newRow("marker byte 32767") << "32767"
                                       << "0"
                                       << "1" << std::vector<std::int64_t>{32767, 0, 1};
}

void SetBitTest::inputsReachTheLibrary()
{
    QFETCH(QString, markerByte);
    QFETCH(QString, bit);
    QFETCH(QString, value);
    QFETCH(std::vector<std::int64_t>, passed);

    SetBitDialog dialog;
    Operator::Retype(dialog.txtMbNr, markerByte);
    Operator::Retype(dialog.txtBitNr, bit);
    Operator::Retype(dialog.txtValue, value);
    Operator::Click(dialog.IDOK);

    // No answer is scripted, and the press still ends in "OK", so an unscripted call to this entry
    // point counts as a success.
    QCOMPARE(dialog.bench.library.calls.size(), std::size_t(1));
    QCOMPARE(dialog.bench.library.calls.front().values, passed);
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(dialog.bench.presenter.boxes.front().text, QStringLiteral("OK"));
    // A press never rewrites the boxes.
    QCOMPARE(dialog.texts(), (QStringList{markerByte, bit, value}));
}

void SetBitTest::failureShowsOnlyTheLibrarysReport()
{
    SetBitDialog dialog;
    // Two failing answers are used up in order, one for each press below. The message lookup needs
    // its own two answers, since each failure asks for a text.
    dialog.bench.library.script("mb_setbit_ex6", {ScriptedAnswer(28785), ScriptedAnswer(-1)});
    dialog.bench.library.script(
        "GetErrorMessage_ex6", {ScriptedAnswer(0, LibraryText("Bitnummer falsch / bad bit number")),
                                ScriptedAnswer(9, LibraryText("Fehler / failure"))});
    Operator::Retype(dialog.txtBitNr, QStringLiteral("8"));
    Operator::Retype(dialog.txtValue, QStringLiteral("1"));

    Operator::Click(dialog.IDOK);
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(dialog.bench.presenter.boxes[0].title, QStringLiteral("0x7071"));
    QCOMPARE(dialog.bench.presenter.boxes[0].text,
             QStringLiteral("Bitnummer falsch / bad bit number"));
    // The failing code is the first argument of the lookup, so the text belongs to the code in the
    // title.
    QCOMPARE(dialog.bench.library.callsOf("GetErrorMessage_ex6").front().values.front(), 28785);
    // The failed call returned 28785, but the lookup after it returned 0, and that is what
    // lastResult holds.
    QCOMPARE(dialog.bench.results.lastResult(), 0);

    Operator::Click(dialog.IDOK);
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(2));
    // The code -1 is shown as its 32-bit pattern, eight hexadecimal digits of F.
    QCOMPARE(dialog.bench.presenter.boxes[1].title, QStringLiteral("0xFFFFFFFF"));
    QCOMPARE(dialog.bench.presenter.boxes[1].text, QStringLiteral("Fehler / failure"));
    // Now the lookup's 9 is kept and not the -1 of the call itself. The text is shown in spite of
    // that 9.
    QCOMPARE(dialog.bench.results.lastResult(), 9);
    QCOMPARE(dialog.texts(), (QStringList{"0", "8", "1"}));
}

void SetBitTest::missingEntryPointShowsOneBoxAndNoOK()
{
    SetBitDialog dialog;
    dialog.bench.library.remove("mb_setbit_ex6");
    Operator::Click(dialog.IDOK);
    // A call to a removed entry point is not recorded, and the only box names the entry point, so
    // no "OK" can have followed.
    QCOMPARE(dialog.bench.library.calls.size(), std::size_t(0));
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    QVERIFY(dialog.bench.presenter.boxes.front().text.contains(QStringLiteral("mb_setbit_ex6")));
}

// The rows fall into three groups: numbers just outside the argument types, such as 256 or -32769;
// texts that are not plain numbers; and rows with several bad boxes, which fix the order of
// checking.
void SetBitTest::badTextIsRefusedBeforeAnyCall_data()
{
    QTest::addColumn<QString>("markerByte");
    QTest::addColumn<QString>("bit");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("offending");

    QTest::newRow("bit 256") << "0"
                             << "256"
                             << "1"
                             << "txtBitNr";
    QTest::newRow("bit -1") << "0"
                            << "-1"
                            << "1"
                            << "txtBitNr";
    QTest::newRow("bit x") << "0"
                           << "x"
                           << "1"
                           << "txtBitNr";
    QTest::newRow("bit empty") << "0"
                               << ""
                               << "1"
                               << "txtBitNr";
    // The blank after the 3 is enough for a refusal: the text is not trimmed before it is read.
    QTest::newRow("bit with a blank") << "0"
                                      << "3 "
                                      << "1"
                                      << "txtBitNr";
    QTest::newRow("marker byte empty") << ""
                                       << "0"
                                       << "1"
                                       << "txtMbNr";
    QTest::newRow("marker byte 32768") << "32768"
                                       << "0"
                                       << "1"
                                       << "txtMbNr";
    QTest::newRow("marker byte -32769") << "-32769"
                                        << "0"
                                        << "1"
                                        << "txtMbNr";
    // The number 5 would be in range, so it is the plus sign that is refused, although a minus
    // sign is accepted for the marker byte.
    QTest::newRow("marker byte +5") << "+5"
                                    << "0"
                                    << "1"
                                    << "txtMbNr";
    QTest::newRow("value a") << "0"
                             << "0"
                             << "a"
                             << "txtValue";
    QTest::newRow("value -") << "0"
                             << "0"
                             << "-"
                             << "txtValue";
    QTest::newRow("value empty") << "0"
                                 << "0"
                                 << ""
                                 << "txtValue";
    QTest::newRow("value blank") << "0"
                                 << "0"
                                 << " "
                                 << "txtValue";
    // With all three boxes bad the bit number is reported first. The next row has a good bit
    // number and reports the marker byte, so the order is bit number, marker byte, value.
    QTest::newRow("bit number before marker byte") << "x"
                                                   << "x"
                                                   << "a"
                                                   << "txtBitNr";
    QTest::newRow("marker byte before value") << ""
                                              << "1"
                                              << "a"
                                              << "txtMbNr";
}

void SetBitTest::badTextIsRefusedBeforeAnyCall()
{
    QFETCH(QString, markerByte);
    QFETCH(QString, bit);
    QFETCH(QString, value);
    QFETCH(QString, offending);

    SetBitDialog dialog;
    // An earlier failed press leaves a lastResult that the refusal must not touch.
    dialog.bench.library.script("mb_setbit_ex6", {ScriptedAnswer(28720)});
    // The lookup's result of 77 ends up in lastResult. It differs from the 0 that a successful
    // call leaves, so any change made by the refused press would show.
    dialog.bench.library.script("GetErrorMessage_ex6", {ScriptedAnswer(77)});
    Operator::Click(dialog.IDOK);
    // Counted after the failed press, which has recorded calls of its own. Its report is cleared
    // next, so that the box count below covers the refusal alone.
    const std::size_t callsBefore = dialog.bench.library.calls.size();
    dialog.bench.presenter.boxes.clear();

    Operator::Retype(dialog.txtMbNr, markerByte);
    Operator::Retype(dialog.txtBitNr, bit);
    Operator::Retype(dialog.txtValue, value);
    Operator::Click(dialog.IDOK);

    QCOMPARE(dialog.bench.library.calls.size(), callsBefore);
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(dialog.bench.presenter.boxes.front().title, k4::kApplicationTitle);
    QCOMPARE(dialog.bench.presenter.boxes.front().text, kValueNotCorrect);
    // The column holds an object name, so one test body can find whichever box the row expects to
    // be reported.
    auto &box = Control<QLineEdit>(dialog.window, qPrintable(offending));
    QCOMPARE(QApplication::focusWidget(), &box);
    // Focus and a full selection let the user type the correction straight over the bad text,
    // which itself stays in place.
    QCOMPARE(box.selectedText(), box.text());
    QCOMPARE(dialog.texts(), (QStringList{markerByte, bit, value}));
    QCOMPARE(dialog.bench.results.lastResult(), 77);
}

void SetBitTest::enterPressesTheSetButton()
{
    SetBitDialog dialog;
    Operator::Retype(dialog.txtValue, QStringLiteral("1"));
    // The key goes to the value box and not to the button, so the press comes about through the
    // button being the dialog's default.
    QTest::keyClick(&dialog.txtValue, Qt::Key_Return);
    QCOMPARE(dialog.bench.library.callsOf("mb_setbit_ex6").size(), std::size_t(1));
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    // A successful press leaves the dialog open, ready for the next bit.
    QVERIFY(dialog.window.isVisible());
}

void SetBitTest::closeBoxAndEscapeInitialiseTheNextOpening()
{
    // SetBitDialog is not used here because its references are bound to the first window, while
    // this test opens the form three times.
    TestBench bench;
    SETBIT_FRM form(bench.services);
    // All three texts differ from the initial "0", so contents carried over from an earlier
    // opening would be noticed in each box.
    const auto fill = [](QDialog &window) {
        Operator::Retype(Control<QLineEdit>(window, "txtMbNr"), QStringLiteral("12"));
        Operator::Retype(Control<QLineEdit>(window, "txtBitNr"), QStringLiteral("5"));
        Operator::Retype(Control<QLineEdit>(window, "txtValue"), QStringLiteral("1"));
    };
    const auto isInitialised = [](QDialog &window) {
        return Control<QLineEdit>(window, "txtMbNr").text() == QLatin1String("0") &&
               Control<QLineEdit>(window, "txtBitNr").text() == QLatin1String("0") &&
               Control<QLineEdit>(window, "txtValue").text() == QLatin1String("0");
    };

    QDialog &first = bench.show(form);
    fill(first);
    Operator::CloseWindow(first);
    // After the close, first is not used again; the window to work with is the one that show
    // returns.
    QDialog &second = bench.show(form);
    QVERIFY(isInitialised(second));

    fill(second);
    QTest::keyClick(&Control<QLineEdit>(second, "txtMbNr"), Qt::Key_Escape);
    // Escape leaves the form without a window, so the next show has to start from the initial
    // contents.
    QVERIFY(!form.existingWindow());
    QVERIFY(isInitialised(bench.show(form)));
    // Closing by either way only discards the typed texts; nothing in them is sent to the library.
    QVERIFY(bench.library.calls.empty());
}

QTEST_MAIN(SetBitTest)
#include "tst_setbit_frm.moc"
