/*
 * Drives the field write dialog against a recording library and checks what a press sends and what
 * the operator then sees. A press turns the three number boxes and the type text into one
 * field_write_ex6 call that carries a fixed byte pattern. When the call succeeds and the type is a
 * known one, txtBuffer shows that pattern as bytes or as words. Each test builds its own
 * FieldWriteDialog, so nothing carries over between tests, and scripted answers have to be in
 * place before the press that uses them.
 */
#include "DataDialogTesting.h"
#include "FIELD_WRITE_FRM.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace DataDialogTesting;

namespace {

// The field write dialog, open, with its controls at hand.
struct FieldWriteDialog {
    // The members depend on this order: the form takes its services from bench, and window comes
    // from showing the form. Destruction runs the other way, so the form goes before the bench it
    // was given services from.
    TestBench bench;
    FIELD_WRITE_FRM form{bench.services};
    QDialog *window = &bench.show(form);

    FieldWriteDialog()
    {
        // The text is recorded with a message box, so a test can tell what the buffer held while
        // the box was up. The lambda captures this, so the struct must not be copied or moved.
        bench.presenter.snapshot = [this] {
            return buffer().toPlainText();
        };
    }

    QLineEdit &box(const char *name) { return Control<QLineEdit>(*window, name); }
    QComboBox &type() { return Control<QComboBox>(*window, "ComboFieldTyp"); }
    QPlainTextEdit &buffer() { return Control<QPlainTextEdit>(*window, "txtBuffer"); }
    void press() { Operator::Click(Control<QPushButton>(*window, "cmdFRead")); }
    std::vector<RecordedCall> writes() const { return bench.library.callsOf("field_write_ex6"); }
};

// C3 A4 is ä in UTF-8. The escape ends at the h because h is no hex digit; a letter from a to f
// there would be swallowed.
const QString kCounter = QString::fromUtf8("Z\xc3\xa4hlerwort");

// Expected numbers for the byte types: the index up to 255, then zeros. A count of 300 gives 0 to
// 255 and 44 zeros; zero or a negative count gives an empty list.
std::vector<int> PatternValues(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i < 256 ? i : 0);
    return values;
}

} // namespace

class FieldWriteFrmTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowHoldsItsControlsAtItsPlace();
    void writeOffersThePatternAndShowsIt_data();
    void writeOffersThePatternAndShowsIt();
    void failingWriteAfterASuccessLeavesTheBoxEmpty();
    void badNumberTextEndsThePressBeforeAnything();
    void closeBoxReinitialisesAtTheSamePlace();
};

void FieldWriteFrmTest::windowHoldsItsControlsAtItsPlace()
{
    FieldWriteDialog dialog;
    QDialog &window = *dialog.window;
    QCOMPARE(window.objectName(), QStringLiteral("FIELD_WRITE_FRM"));
    QCOMPARE(window.windowTitle(), QStringLiteral("FIELD_WRITE"));
    QCOMPARE(window.geometry(), QRect(579, 173, 362, 380));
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
    QCOMPARE(dialog.type().count(), 6);
    QCOMPARE(dialog.type().itemText(5), kCounter);
    // Six types are on offer but none is preselected, so an untouched dialog has an empty type
    // text.
    QCOMPARE(dialog.type().currentText(), QString());
    // The button keeps the read dialog's name, but says what it does.
    auto &button = Control<QPushButton>(window, "cmdFRead");
    QCOMPARE(button.text(), QStringLiteral("schreiben/write"));
    QVERIFY(button.isDefault());
    QCOMPARE(dialog.buffer().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The key goes to a text box and has to travel up to the dialog. The form then no longer has a
    // window, so the window reference must not be used after this.
    QTest::keyClick(&dialog.box("txtAmount"), Qt::Key_Escape);
    QVERIFY(!dialog.form.existingWindow());
}

void FieldWriteFrmTest::writeOffersThePatternAndShowsIt_data()
{
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Merkerbyte 5") << "Merkerbyte"
                                  << "5" << 109 << " 0 1 2 3 4";
    QTest::newRow("Datenbyte 300") << "Datenbyte"
                                   << "300" << 100 << BlankList(PatternValues(300));
    QTest::newRow("Ausgangsbyte 0") << "Ausgangsbyte"
                                    << "0" << 97 << "";
    QTest::newRow("Eingangsbyte 1025") << "Eingangsbyte"
                                       << "1025" << 101 << BlankList(PatternValues(1025));
    // Words are built low byte first, so bytes 2 and 3 give 3 * 256 + 2 = 770. The start index
    // runs up to and including the amount: 4 gives words at 0, 2 and 4, 0 still gives one word,
    // and -5 gives none.
    QTest::newRow("Timerwort 4") << "Timerwort"
                                 << "4" << 116 << " 256 770 1284";
    QTest::newRow("Timerwort 0") << "Timerwort"
                                 << "0" << 116 << " 256";
    QTest::newRow("Timerwort negative") << "Timerwort"
                                        << "-5" << 116 << "";
    QTest::newRow("Zaehlerwort 21")
        << kCounter << "21" << 122 << " 256 770 1284 1798 2312 2826 3340 3854 4368 4882 5396";
    // For 1024 the pairs start at 0 to 1022, which makes 512 words; a pair at 1024 would need byte
    // 1025, past the 1025 bytes covered here. Words are unsigned: the last one that is not 0 is
    // 255 * 256 + 254 = 65534.
    QString pairs;
    for (int i = 0; i + 1 < 1025; i += 2)
        pairs += u' ' + QString::number((i + 1 < 256 ? i + 1 : 0) * 256 + (i < 256 ? i : 0));
    QTest::newRow("Zaehlerwort 1024") << kCounter << "1024" << 122 << pairs;
    // Type names match with their case. This one gets code 0 and shows nothing, yet the call is
    // still made.
    QTest::newRow("Timer typed in lower case") << "timerwort"
                                               << "4" << 0 << "";
}

void FieldWriteFrmTest::writeOffersThePatternAndShowsIt()
{
    QFETCH(QString, typeText);
    QFETCH(QString, amount);
    QFETCH(int, code);
    QFETCH(QString, shown);

    FieldWriteDialog dialog;
    Operator::Retype(dialog.box("txtblkNr"), QStringLiteral("3"));
    Operator::Retype(dialog.box("txtStartNr"), QStringLiteral("16"));
    Operator::Retype(dialog.box("txtAmount"), amount);
    EnterType(dialog.type(), typeText);
    dialog.press();

    const auto writes = dialog.writes();
    QCOMPARE(writes.size(), std::size_t(1));
    // The last value stays 1024 whatever the amount, and amounts such as 1025 or -5 are passed on
    // as typed.
    QCOMPARE(writes[0].values, (std::vector<std::int64_t>{code, 3, 16, amount.toInt(), 1024}));
    QCOMPARE(writes[0].bytes, OfferedPattern());
    QVERIFY(dialog.bench.presenter.boxes.empty());
    QCOMPARE(dialog.buffer().toPlainText(), shown);
}

void FieldWriteFrmTest::failingWriteAfterASuccessLeavesTheBoxEmpty()
{
    FieldWriteDialog dialog;
    // The answers are used in order: the first press gets 0, the second 28720, which is the 0x7030
    // of the box title.
    dialog.bench.library.script("field_write_ex6", {ScriptedAnswer(0), ScriptedAnswer(28720)});
    EnterType(dialog.type(), QStringLiteral("Merkerbyte"));
    Operator::Retype(dialog.box("txtAmount"), QStringLiteral("2"));
    dialog.press();
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 0 1"));

    dialog.press();
    const auto &boxes = dialog.bench.presenter.boxes;
    QCOMPARE(boxes.size(), std::size_t(1));
    QCOMPARE(boxes[0].title, QStringLiteral("0x7030"));
    // The old text is already gone while the box is up, so clearing comes before reporting.
    QCOMPARE(boxes[0].snapshot, QString());
    QCOMPARE(dialog.buffer().toPlainText(), QString());
    QCOMPARE(dialog.writes().at(1).bytes, OfferedPattern());
}

void FieldWriteFrmTest::badNumberTextEndsThePressBeforeAnything()
{
    FieldWriteDialog dialog;
    EnterType(dialog.type(), QStringLiteral("Merkerbyte"));
    Operator::Retype(dialog.box("txtAmount"), QStringLiteral("1"));
    dialog.press();
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 0"));

    // Both texts are unusable, but one box appears and the focus lands on the block number, so
    // checking stops at the first bad entry. 40000 is a plain number and is refused for its size.
    Operator::Retype(dialog.box("txtblkNr"), QStringLiteral("40000"));
    Operator::Retype(dialog.box("txtAmount"), QStringLiteral("z"));
    dialog.press();
    // This counts calls to all entry points; the one call is the first press's write.
    QCOMPARE(dialog.bench.library.calls.size(), std::size_t(1));
    QCOMPARE(dialog.bench.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(dialog.bench.presenter.boxes[0].text, QStringLiteral("value not correct"));
    QCOMPARE(dialog.buffer().toPlainText(), QStringLiteral(" 0"));
    QCOMPARE(QApplication::focusWidget(), &dialog.box("txtblkNr"));
    QCOMPARE(dialog.box("txtblkNr").selectedText(), QStringLiteral("40000"));
}

void FieldWriteFrmTest::closeBoxReinitialisesAtTheSamePlace()
{
    FieldWriteDialog dialog;
    EnterType(dialog.type(), QStringLiteral("Datenbyte"));
    Operator::Retype(dialog.box("txtAmount"), QStringLiteral("3"));
    dialog.press();
    Operator::CloseWindow(*dialog.window);
    // The pointer has to be renewed after a close, because the control lookups below go through
    // it.
    dialog.window = &dialog.bench.show(dialog.form);
    QCOMPARE(dialog.window->geometry().topLeft(), QPoint(579, 173));
    QCOMPARE(dialog.box("txtAmount").text(), QStringLiteral("0"));
    QCOMPARE(dialog.type().currentText(), QString());
    QCOMPARE(dialog.buffer().toPlainText(), QString());
}

QTEST_MAIN(FieldWriteFrmTest)
#include "tst_field_write_frm.moc"
