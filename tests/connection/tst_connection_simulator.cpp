#include "LOAD_FRM.h"
#include "SimulatorBench.h"
#include "TestBench.h"
#include "UNLOAD_FRM.h"

#include <QPushButton>

// Opens and closes a connection through both dialogs against the simulated controller.
class ConnectionSimulatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openAndCloseConnectionOne();
};

void ConnectionSimulatorTest::openAndCloseConnectionOne()
{
    // The dialog opens connection 1 itself.
    SimulatorBench simulator(SimulatorBench::Connection::LeaveClosed);
    QVERIFY2(simulator.loaded(), qPrintable(simulator.failure()));
    RecordingPresenter &presenter = simulator.presenter;
    k4::ResultReporting &results = simulator.results();

    LOAD_FRM load(simulator.services());
    QDialog &loadWindow = simulator.show(load);
    auto &loadCombo = Control<QComboBox>(loadWindow, "ComboConNr");
    auto &station = Control<QLineEdit>(loadWindow, "STATIONADR");
    auto &openButton = Control<QPushButton>(loadWindow, "IDOK");
    Operator::Choose(loadCombo, QStringLiteral("1"));
    Operator::Retype(station, QStringLiteral("2"));
    Operator::Retype(Control<QLineEdit>(loadWindow, "SLOTNO"), QStringLiteral("1"));
    Operator::Click(openButton);
    QCOMPARE(presenter.boxes.size(), std::size_t(1));
    QCOMPARE(presenter.boxes[0].title, k4::kApplicationTitle);
    QCOMPARE(presenter.boxes[0].text, QStringLiteral("OK"));
    QCOMPARE(results.lastResult(), 0);

    // The same number with another station is refused by the controller with its own text.
    Operator::Retype(station, QStringLiteral("3"));
    Operator::Click(openButton);
    QCOMPARE(presenter.boxes.size(), std::size_t(2));
    QCOMPARE(presenter.boxes[1].title, QStringLiteral("0x7032"));
    QVERIFY(!presenter.boxes[1].text.isEmpty());

    UNLOAD_FRM unload(simulator.services());
    QDialog &unloadWindow = simulator.show(unload);
    Operator::Choose(Control<QComboBox>(unloadWindow, "ComboConNr"), QStringLiteral("1"));
    Operator::Click(Control<QPushButton>(unloadWindow, "IDOK"));
    QCOMPARE(presenter.boxes.size(), std::size_t(3));
    QCOMPARE(presenter.boxes[2].title, k4::kApplicationTitle);
    QCOMPARE(presenter.boxes[2].text, QStringLiteral("ok"));
    // The connection was open, so closing it is a plain success, not "no connection".
    QCOMPARE(results.lastResult(), 0);
}

QTEST_MAIN(ConnectionSimulatorTest)
#include "tst_connection_simulator.moc"
