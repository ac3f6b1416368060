/*
 * Drives the disconnection dialog through simulated operator input and checks the number passed to
 * the library, the box that reports the outcome and what stays in the combo box. A test builds an
 * UnloadBench, scripts answers where the result matters, enters a connection number and presses
 * IDOK or Return. Results 0 and 28720 are reported as success; the other results tested lead to a
 * lookup of the error text. Text that is no valid number is stopped before the library is reached,
 * while an emptied box counts as connection 0.
 */
#include "TestBench.h"
#include "UNLOAD_FRM.h"

#include <QGroupBox>
#include <QPushButton>

namespace {

// The disconnection dialog, open, with its controls at hand.
struct UnloadBench {
    // The bench comes first because the form is built from its services and the window is shown
    // through it; it is also destroyed last.
    TestBench bench;
    UNLOAD_FRM form{bench.services};
    QDialog *window = &bench.show(form);

    QComboBox &combo() { return Control<QComboBox>(*window, "ComboConNr"); }
    void press() { Operator::Click(Control<QPushButton>(*window, "IDOK")); }
    // Filters the recorded calls down to the unload entry point, so error text lookups do not
    // disturb the counts. The list is returned by value and stays as it was when taken.
    std::vector<RecordedCall> unloads() const
    {
        return bench.library.callsOf("UnloadConnection_ex6");
    }
};

} // namespace

// The slots share no state: each test, and each data row of one, starts with a newly opened
// dialog.
class UnloadFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFormAsItOpens();
    void pressClosesTheConnection_data();
    void pressClosesTheConnection();
    void resultDecidesTheBox_data();
    void resultDecidesTheBox();
    void twoPressesMakeTwoCalls();
    void enterPressesUnload();
    void textThatIsNoNumberIsRefusedBeforeTheCall_data();
    void textThatIsNoNumberIsRefusedBeforeTheCall();
    void closeBoxInitialisesAgain();
};

void UnloadFormTest::theFormAsItOpens()
{
    UnloadBench unload;
    QDialog &window = *unload.window;
    QCOMPARE(window.objectName(), QStringLiteral("UNLOAD_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Unload"));
    QCOMPARE(window.size(), QSize(195, 74));
    // The dialog opens at a fixed position, which must also hold for a window built anew after a
    // close.
    QCOMPARE(window.geometry().topLeft(), QPoint(521, 472));

    auto &frame1 = Control<QGroupBox>(window, "Frame1");
    QCOMPARE(frame1.title(), QStringLiteral("Verbindung/connection"));
    QVERIFY(frame1.autoFillBackground());
    QCOMPARE(frame1.palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(unload.combo().parentWidget(), &frame1);
    QVERIFY(unload.combo().isEditable());
    QCOMPARE(unload.combo().count(), 64);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(unload.combo().itemText(i), QString::number(i));
    QCOMPARE(unload.combo().currentText(), QStringLiteral("0"));

    auto &button = Control<QPushButton>(window, "IDOK");
    QCOMPARE(button.text(), QStringLiteral("Unload"));
    QVERIFY(button.isDefault());

    // No cancel button: Escape does what the close box does.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!unload.form.existingWindow());
}

// The number runs through the signed 16-bit range down to -32768 and need not be in the list of 0
// to 63. An emptied box is accepted as 0 here, whereas the connection dialog refuses it.
void UnloadFormTest::pressClosesTheConnection_data()
{
    // "choose:" an item, "type:" a text, "clear" the box, or nothing at all.
    QTest::addColumn<QString>("connection");
    QTest::addColumn<int>("connectionNumber");

    QTest::newRow("right after opening") << "" << 0;
    QTest::newRow("emptied box") << "clear" << 0;
    QTest::newRow("63 chosen") << "choose:63" << 63;
    QTest::newRow("100 typed, not in the list") << "type:100" << 100;
    QTest::newRow("-32768 typed") << "type:-32768" << -32768;
}

void UnloadFormTest::pressClosesTheConnection()
{
    QFETCH(QString, connection);
    QFETCH(int, connectionNumber);

    UnloadBench unload;
    // The empty text of the first row matches no branch, so the press sends the 0 that the dialog
    // opened with.
    if (connection == QLatin1String("clear"))
        Operator::Clear(unload.combo());
    else if (connection.startsWith(QLatin1String("choose:")))
        Operator::Choose(unload.combo(), connection.section(u':', 1));
    else if (connection.startsWith(QLatin1String("type:")))
        Operator::Retype(unload.combo(), connection.section(u':', 1));
    unload.press();

    // One call in total: the unload itself, with no error text lookup after a success.
    QCOMPARE(unload.bench.library.calls.size(), std::size_t(1));
    QCOMPARE(unload.unloads().at(0).values, (std::vector<std::int64_t>{connectionNumber}));
    QCOMPARE(unload.bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(unload.bench.presenter.boxes[0].title, k4::kApplicationTitle);
    QCOMPARE(unload.bench.presenter.boxes[0].text, QStringLiteral("ok"));
    QVERIFY(unload.window->isVisible());
}

// 28720 is treated like 0, while the next code, 28721, already fails and is titled 0x7031. A
// negative result is shown as its unsigned 32-bit pattern, so -1 becomes 0xFFFFFFFF.
void UnloadFormTest::resultDecidesTheBox_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0 << k4::kApplicationTitle << "ok";
    QTest::newRow("28720") << 28720 << k4::kApplicationTitle << "ok";
    QTest::newRow("28721") << 28721 << "0x7031"
                           << "Verbindung nicht bekannt";
    QTest::newRow("-1") << -1 << "0xFFFFFFFF"
                        << "Verbindung nicht bekannt";
}

void UnloadFormTest::resultDecidesTheBox()
{
    QFETCH(int, result);
    QFETCH(QString, title);
    QFETCH(QString, text);

    UnloadBench unload;
    Operator::Retype(unload.combo(), QStringLiteral("5"));
    unload.bench.library.script("UnloadConnection_ex6", {ScriptedAnswer(result)});
    // Scripted for the success rows too: if the dialog looked up a text after a success, the count
    // below would show it.
    unload.bench.library.script("GetErrorMessage_ex6",
                                {ScriptedAnswer(0, LibraryText("Verbindung nicht bekannt"))});
    unload.press();

    // The application title marks the success rows, as failures carry the code in the title. The
    // expected number of lookups, 0 or 1, follows from it.
    const bool success = title == k4::kApplicationTitle;
    QCOMPARE(unload.bench.library.callsOf("GetErrorMessage_ex6").size(),
             std::size_t(success ? 0 : 1));
    QCOMPARE(unload.bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(unload.bench.presenter.boxes[0].title, title);
    QCOMPARE(unload.bench.presenter.boxes[0].text, text);
    // The number stays in the box after a success and after a failure, ready for another press.
    QCOMPARE(unload.combo().currentText(), QStringLiteral("5"));
}

// The two answers are used in order: the first press gets 28720 and reports ok, the second gets 5
// and reports a failure. The first result must not keep the dialog from calling again with the
// same number.
void UnloadFormTest::twoPressesMakeTwoCalls()
{
    UnloadBench unload;
    Operator::Choose(unload.combo(), QStringLiteral("3"));
    unload.bench.library.script("UnloadConnection_ex6", {ScriptedAnswer(28720), ScriptedAnswer(5)});
    unload.press();
    unload.press();

    const auto unloads = unload.unloads();
    QCOMPARE(unloads.size(), std::size_t(2));
    QCOMPARE(unloads[0].values, (std::vector<std::int64_t>{3}));
    QCOMPARE(unloads[1].values, (std::vector<std::int64_t>{3}));
    const auto &boxes = unload.bench.presenter.boxes;
    QCOMPARE(boxes.size(), std::size_t(2));
    QCOMPARE(boxes[0].text, QStringLiteral("ok"));
    // The hexadecimal title has no leading zeros, so 5 gives 0x5.
    QCOMPARE(boxes[1].title, QStringLiteral("0x5"));
}

// Return inside the combo box's editor must press the default button once and send the text typed
// so far.
void UnloadFormTest::enterPressesUnload()
{
    UnloadBench unload;
    Operator::Retype(unload.combo(), QStringLiteral("100"));
    QTest::keyClick(unload.combo().lineEdit(), Qt::Key_Return);

    QCOMPARE(unload.unloads().size(), std::size_t(1));
    QCOMPARE(unload.unloads()[0].values, (std::vector<std::int64_t>{100}));
    // The typed number is not added to the list.
    QCOMPARE(unload.combo().count(), 64);
}

// None of these rows is empty, since an empty box is valid in this dialog. 32768 is one above the
// largest accepted number, and a lone minus has no digits to convert.
void UnloadFormTest::textThatIsNoNumberIsRefusedBeforeTheCall_data()
{
    QTest::addColumn<QString>("connectionText");

    QTest::newRow("letters") << "abc";
    QTest::newRow("32768") << "32768";
    QTest::newRow("a lone minus") << "-";
    QTest::newRow("a blank before the number") << " 1";
}

void UnloadFormTest::textThatIsNoNumberIsRefusedBeforeTheCall()
{
    QFETCH(QString, connectionText);

    UnloadBench unload;
    // A failed press first, so that lastResult holds something to keep.
    unload.bench.library.script("UnloadConnection_ex6", {ScriptedAnswer(5)});
    // The lookup fails with 77, and that value, not the 5 from the unload call, is what lastResult
    // holds afterwards.
    unload.bench.library.script("GetErrorMessage_ex6", {ScriptedAnswer(77)});
    unload.press();
    // The counts are taken after the failed press, so the comparisons below measure the refused
    // press alone.
    const std::size_t callsBefore = unload.bench.library.calls.size();
    const std::size_t boxesBefore = unload.bench.presenter.boxes.size();

    Operator::Retype(unload.combo(), connectionText);
    unload.press();

    QCOMPARE(unload.bench.library.calls.size(), callsBefore);
    QCOMPARE(unload.bench.presenter.boxes.size(), boxesBefore + 1);
    QCOMPARE(unload.bench.presenter.boxes.back().title, k4::kApplicationTitle);
    QCOMPARE(unload.bench.presenter.boxes.back().text, QStringLiteral("value not correct"));
    // Still 77: a refusal is not a library result and must leave the last one untouched.
    QCOMPARE(unload.bench.results.lastResult(), 77);
    QLineEdit &editor = *unload.combo().lineEdit();
    // The wrong text stays, focused and fully selected, so the operator can type over it at once.
    QVERIFY(editor.hasFocus());
    QCOMPARE(editor.text(), connectionText);
    QCOMPARE(editor.selectedText(), connectionText);
}

// Closing discards the window together with the typed 100; showing the form again builds a new one
// with 0 and the plain list of 64 items.
void UnloadFormTest::closeBoxInitialisesAgain()
{
    UnloadBench unload;
    Operator::Retype(unload.combo(), QStringLiteral("100"));
    Operator::CloseWindow(*unload.window);
    QVERIFY(!unload.form.existingWindow());

    // The bench still points at the discarded window until this assignment, so combo() must not be
    // called before it.
    unload.window = &unload.bench.show(unload.form);
    QCOMPARE(unload.combo().currentText(), QStringLiteral("0"));
    QCOMPARE(unload.combo().count(), 64);
    QCOMPARE(unload.window->geometry().topLeft(), QPoint(521, 472));
}

// Creates the application object before the tests run, which the dialogs need. The .moc include
// has to follow the class, as it holds the generated code for it.
QTEST_MAIN(UnloadFormTest)
#include "tst_unload_frm.moc"
