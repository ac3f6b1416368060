/*
 * Drives the data dialogs against a simulated controller, so that what one dialog writes is
 * checked by reading it back through another. Each test opens its own SimulatorBench, requires a
 * connection before going on, then fills in the boxes, presses the button and compares the message
 * boxes and the txtBuffer text. In the two round trips writer and reader share one bench, and the
 * write has to come first because the reader expects its pattern. The timer test writes nothing
 * and relies on values the simulator already holds.
 */
#include "DB_READ_FRM.h"
#include "DB_WRITE_FRM.h"
#include "DataDialogTesting.h"
#include "FIELD_READ_FRM.h"
#include "FIELD_WRITE_FRM.h"
#include "SimulatorBench.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace DataDialogTesting;

namespace {

// Gives the text expected for the written pattern: byte i holds i up to 255 and 0 from there on,
// so a count of 300 lists 0 to 255 followed by 44 zeros.
QString PatternText(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i < 256 ? i : 0);
    return BlankList(values);
}

// The presenter keeps its boxes for as long as the bench lives, so this list grows from press to
// press and a second success adds a second entry.
QStringList BoxTexts(const RecordingPresenter &presenter)
{
    QStringList texts;
    for (const ShownBox &box : presenter.boxes)
        texts << box.title + QStringLiteral(": ") + box.text;
    return texts;
}

} // namespace

class DataSimulatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dataBlockWrittenIsReadBack();
    void fieldWrittenIsReadBack();
    void timerWordsShowTheirValues();
};

void DataSimulatorTest::dataBlockWrittenIsReadBack()
{
    SimulatorBench sim;
    K4_REQUIRE_CONNECTION(sim);

    DB_WRITE_FRM writer(sim.services());
    QDialog &write = sim.show(writer);
    EnterNumber(Control<QLineEdit>(write, "txtblkNr"), QStringLiteral("1"));
    EnterNumber(Control<QLineEdit>(write, "txtAmount"), QStringLiteral("256"));
    Operator::Click(Control<QPushButton>(write, "cmdDBRead"));
    // The data block dialogs announce success with a box. The type is left at its initial BYTE, so
    // 256 elements are 256 bytes.
    QCOMPARE(BoxTexts(sim.presenter), QStringList({"K4 Test: OK"}));
    QCOMPARE(Control<QPlainTextEdit>(write, "txtBuffer").toPlainText(), PatternText(256));

    DB_READ_FRM reader(sim.services());
    QDialog &read = sim.show(reader);
    EnterNumber(Control<QLineEdit>(read, "txtblkNr"), QStringLiteral("1"));
    EnterNumber(Control<QLineEdit>(read, "txtAmount"), QStringLiteral("256"));
    Operator::Click(Control<QPushButton>(read, "cmdDBRead"));
    QCOMPARE(BoxTexts(sim.presenter), QStringList({"K4 Test: OK", "K4 Test: OK"}));
    QCOMPARE(Control<QPlainTextEdit>(read, "txtBuffer").toPlainText(), PatternText(256));

    // A read from the middle of the block in words, running past its end: the controller
    // shortens the amount to the three words that fit; they are shown, and so is the amount.
    EnterNumber(Control<QLineEdit>(read, "txtStartNr"), QStringLiteral("250"));
    // Ten words from byte 250 would take 20 bytes, but bytes 250 to 255 are just 6, which makes
    // three words. The buffer lists single bytes for this type too, hence six numbers.
    Operator::Choose(Control<QComboBox>(read, "ComboDatTyp"), QStringLiteral("WORD"));
    EnterNumber(Control<QLineEdit>(read, "txtAmount"), QStringLiteral("10"));
    Operator::Click(Control<QPushButton>(read, "cmdDBRead"));
    QCOMPARE(Control<QPlainTextEdit>(read, "txtBuffer").toPlainText(),
             QStringLiteral(" 250 251 252 253 254 255"));
    QCOMPARE(Control<QLineEdit>(read, "txtAmount").text(), QStringLiteral("3"));
}

void DataSimulatorTest::fieldWrittenIsReadBack()
{
    SimulatorBench sim;
    K4_REQUIRE_CONNECTION(sim);

    FIELD_WRITE_FRM writer(sim.services());
    QDialog &write = sim.show(writer);
    Operator::Choose(Control<QComboBox>(write, "ComboFieldTyp"), QStringLiteral("Datenbyte"));
    Operator::Retype(Control<QLineEdit>(write, "txtblkNr"), QStringLiteral("10"));
    Operator::Retype(Control<QLineEdit>(write, "txtAmount"), QStringLiteral("300"));
    Operator::Click(Control<QPushButton>(write, "cmdFRead"));
    // The field dialogs stay silent on success, so an empty list means that no error was reported
    // either.
    QCOMPARE(BoxTexts(sim.presenter), QStringList());
    QCOMPARE(Control<QPlainTextEdit>(write, "txtBuffer").toPlainText(), PatternText(300));

    FIELD_READ_FRM reader(sim.services());
    QDialog &read = sim.show(reader);
    Operator::Choose(Control<QComboBox>(read, "ComboFieldTyp"), QStringLiteral("Datenbyte"));
    Operator::Retype(Control<QLineEdit>(read, "txtblkNr"), QStringLiteral("10"));
    Operator::Retype(Control<QLineEdit>(read, "txtAmount"), QStringLiteral("300"));
    Operator::Click(Control<QPushButton>(read, "cmdFRead"));
    QCOMPARE(BoxTexts(sim.presenter), QStringList());
    QCOMPARE(Control<QPlainTextEdit>(read, "txtBuffer").toPlainText(), PatternText(300));
}

void DataSimulatorTest::timerWordsShowTheirValues()
{
    SimulatorBench sim;
    K4_REQUIRE_CONNECTION(sim);

    // Timer words 30 and 31 (from byte 60 on) stand still at 300 and 310.
    FIELD_READ_FRM reader(sim.services());
    QDialog &read = sim.show(reader);
    Operator::Choose(Control<QComboBox>(read, "ComboFieldTyp"), QStringLiteral("Timerwort"));
    // The start counts bytes, two for each timer word: word 30 begins at 30 * 2 = 60.
    Operator::Retype(Control<QLineEdit>(read, "txtStartNr"), QStringLiteral("60"));
    Operator::Retype(Control<QLineEdit>(read, "txtAmount"), QStringLiteral("2"));
    Operator::Click(Control<QPushButton>(read, "cmdFRead"));
    QCOMPARE(BoxTexts(sim.presenter), QStringList());
    QCOMPARE(Control<QPlainTextEdit>(read, "txtBuffer").toPlainText(), QStringLiteral(" 300 310"));
}

QTEST_MAIN(DataSimulatorTest)
#include "tst_data_simulator.moc"
