/*
 * Runs the set and the test dialog side by side on one simulated controller, so a bit written
 * through one can be read back through the other. Two helpers type the inputs, press the button
 * and reduce the outcome to one comparable value. The steps build on each other, since marker byte
 * 20 keeps its bits between them.
 */
#include "BITTEST_FRM.h"
#include "SETBIT_FRM.h"
#include "SimulatorBench.h"
#include "TestBench.h"

#include <QPushButton>
#include <QTest>

// Both marker bit dialogs against the simulated controller, through the real binding.
class MarkerBitsSimulatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void setBitIsReadBackAndClearedAgain();
};

void MarkerBitsSimulatorTest::setBitIsReadBackAndClearedAgain()
{
    SimulatorBench simulator;
    K4_REQUIRE_CONNECTION(simulator);
    RecordingPresenter &presenter = simulator.presenter;
    SETBIT_FRM setForm(simulator.services());
    BITTEST_FRM testForm(simulator.services());
    QDialog &setWindow = setForm.window();
    QDialog &testWindow = testForm.window();

    const auto set = [&](const char *markerByte, const char *bit, const char *value) {
        Operator::Retype(Control<QLineEdit>(setWindow, "txtMbNr"), QString::fromLatin1(markerByte));
        Operator::Retype(Control<QLineEdit>(setWindow, "txtBitNr"), QString::fromLatin1(bit));
        Operator::Retype(Control<QLineEdit>(setWindow, "txtValue"), QString::fromLatin1(value));
        // Clearing first makes the count below belong to this press alone. The boxes stay
        // afterwards, so a caller can inspect a refusal.
        presenter.boxes.clear();
        Operator::Click(Control<QPushButton>(setWindow, "IDOK"));
        return presenter.boxes.size() == 1 && presenter.boxes.front().text == QLatin1String("OK");
    };
    const auto test = [&](const char *markerByte, const char *bit) {
        Operator::Retype(Control<QLineEdit>(testWindow, "txtMbNr"),
                         QString::fromLatin1(markerByte));
        Operator::Retype(Control<QLineEdit>(testWindow, "txtBitNr"), QString::fromLatin1(bit));
        presenter.boxes.clear();
        Operator::Click(Control<QPushButton>(testWindow, "IDOK"));
        // A reported failure gives "box", which cannot be mistaken for a bit value of "0" or "1".
        return presenter.boxes.empty() ? Control<QLineEdit>(testWindow, "txtValue").text()
                                       : QStringLiteral("box");
    };

    QVERIFY(set("20", "3", "1"));
    QCOMPARE(test("20", "3"), QStringLiteral("1"));
    QCOMPARE(test("20", "4"), QStringLiteral("0"));
    // Any digit but 0 sets the bit, so 7 works like 1. Bits 3 and 5 of the byte now give 8 + 32 =
    // 40; clearing bit 3 must leave 32, which the last two reads confirm.
    QVERIFY(set("20", "5", "7"));
    QVERIFY(set("20", "3", "0"));
    QCOMPARE(test("20", "3"), QStringLiteral("0"));
    QCOMPARE(test("20", "5"), QStringLiteral("1"));

    // A bit number beyond the byte reaches the controller, which refuses it.
    QVERIFY(!set("20", "8", "1"));
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QVERIFY(presenter.boxes.front().title.startsWith(QLatin1String("0x")));
    QVERIFY(!presenter.boxes.front().text.isEmpty());

    // Called on the library directly, with no dialog involved; code 0 shows that the connection
    // was still loaded.
    QCOMPARE(simulator.library().UnloadConnection_ex6(1).code(), 0);
}

QTEST_MAIN(MarkerBitsSimulatorTest)
#include "tst_marker_bits_simulator.moc"
