#include "BITTEST_FRM.h"
#include "LibraryBinding.h"
#include "RecordingPresenter.h"
#include "ResultReporting.h"
#include "SETBIT_FRM.h"
#include "TestBench.h"

#include <QPushButton>
#include <QTest>

#include <array>

// Both marker bit dialogs against the simulated controller, through the real binding.
class MarkerBitsSimulatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void setBitIsReadBackAndClearedAgain();
};

void MarkerBitsSimulatorTest::setBitIsReadBackAndClearedAgain()
{
    const auto outcome = LibraryBinding::load({QStringLiteral(K4_SIMULATOR_DIR)}, false);
    QVERIFY2(outcome.binding, qPrintable(outcome.failure));
    LibraryBinding &library = *outcome.binding;

    std::array<std::uint8_t, 9> record{2, 0, 0, 0, 0, 0, 1, 2, 0};
    const CallResult opened = library.LoadConnection_ex6(1, "K4ONLINE", 9, record.data());
    if (opened.code != 0)
        QSKIP("the simulator opens no connection yet");

    RecordingPresenter presenter;
    ResultReporting results(library, presenter);
    Services services{library, results, presenter};
    SETBIT_FRM setForm(services);
    BITTEST_FRM testForm(services);
    QDialog &setWindow = setForm.window();
    QDialog &testWindow = testForm.window();

    const auto set = [&](const char *markerByte, const char *bit, const char *value) {
        Operator::retype(control<QLineEdit>(setWindow, "txtMbNr"), QString::fromLatin1(markerByte));
        Operator::retype(control<QLineEdit>(setWindow, "txtBitNr"), QString::fromLatin1(bit));
        Operator::retype(control<QLineEdit>(setWindow, "txtValue"), QString::fromLatin1(value));
        presenter.boxes.clear();
        Operator::click(control<QPushButton>(setWindow, "IDOK"));
        return presenter.boxes.size() == 1 && presenter.boxes.front().text == QLatin1String("OK");
    };
    const auto test = [&](const char *markerByte, const char *bit) {
        Operator::retype(control<QLineEdit>(testWindow, "txtMbNr"),
                         QString::fromLatin1(markerByte));
        Operator::retype(control<QLineEdit>(testWindow, "txtBitNr"), QString::fromLatin1(bit));
        presenter.boxes.clear();
        Operator::click(control<QPushButton>(testWindow, "IDOK"));
        return presenter.boxes.empty() ? control<QLineEdit>(testWindow, "txtValue").text()
                                       : QStringLiteral("box");
    };

    QVERIFY(set("20", "3", "1"));
    QCOMPARE(test("20", "3"), QStringLiteral("1"));
    QCOMPARE(test("20", "4"), QStringLiteral("0"));
    QVERIFY(set("20", "5", "7"));
    QVERIFY(set("20", "3", "0"));
    QCOMPARE(test("20", "3"), QStringLiteral("0"));
    QCOMPARE(test("20", "5"), QStringLiteral("1"));

    // A bit number beyond the byte reaches the controller, which refuses it.
    QVERIFY(!set("20", "8", "1"));
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QVERIFY(presenter.boxes.front().title.startsWith(QLatin1String("0x")));
    QVERIFY(!presenter.boxes.front().text.isEmpty());

    QCOMPARE(library.UnloadConnection_ex6(1).code, 0);
}

QTEST_MAIN(MarkerBitsSimulatorTest)
#include "tst_marker_bits_simulator.moc"
