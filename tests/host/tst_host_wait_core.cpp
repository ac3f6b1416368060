// A call through the library host in a program of Qt Core alone, with no wait installed: the
// client's own wait runs no event loop, and its watcher, time limit and stop still work.
#include "HostClient.h"
#include "TestConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Counts what the wait tells; stops the host at the first slice when asked to.
class CountingWatcher final : public k4::CallWatcher {
public:
    CountingWatcher(int &shown, int &ended, bool stop)
        : m_shown(shown)
        , m_ended(ended)
        , m_stop(stop)
    {
    }

    void waitShown(const QString &, std::function<void()> endProcess) override
    {
        ++m_shown;
        m_end = std::move(endProcess);
    }
    void waited(int) override {}
    void stillWaiting() override
    {
        if (m_stop && m_end)
            std::exchange(m_end, nullptr)();
    }
    void waitEnded() override { ++m_ended; }
    bool takesInput(const QObject *) const override { return false; }

private:
    int &m_shown;
    int &m_ended;
    bool m_stop;
    std::function<void()> m_end;
};

} // namespace

class HostWaitCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void callWaitsWithoutEventLoop_data();
    void callWaitsWithoutEventLoop();
};

void HostWaitCore::callWaitsWithoutEventLoop_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("stop");
    // What the result says; empty: the call returns.
    QTest::addColumn<QString>("told");

    QTest::newRow("slow answer") << QByteArray("* delay 700") << 0 << false << QString();
    QTest::newRow("time limit") << QByteArray("* hang") << 600 << false
                                << QStringLiteral("ended after the 0.6 s allowed for a call");
    QTest::newRow("stopped") << QByteArray("* hang") << 0 << true
                             << QStringLiteral("ended by the operator");
#if !defined(_WIN32)
    // Nothing can come once the host's output is closed, whether the host still runs or has
    // ended since: the wait ends there.
    QTest::newRow("output closed") << QByteArray("* delay 700 close") << 0 << false
                                   << QStringLiteral("the library closed the pipe");
#endif
}

void HostWaitCore::callWaitsWithoutEventLoop()
{
    QFETCH(QByteArray, plan);
    QFETCH(int, limitMs);
    QFETCH(bool, stop);
    QFETCH(QString, told);

    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString planFile = folder.filePath(QStringLiteral("plan"));
    QFile file(planFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(plan + '\n');
    file.close();
    qputenv("K4_FAULT_PLAN", QFile::encodeName(planFile));
    qputenv("K4_FAULT_FORWARD", K4_SIMULATOR_PATH);

    int shown = 0;
    int ended = 0;
    k4::HostClient::Outcome outcome = k4::HostClient::start(
        k4::HostClient::hostBeside(QStringLiteral(K4HOST_DIR)),
        {{QStringLiteral(K4_MISBEHAVING_DIR)}, false},
        std::make_unique<CountingWatcher>(shown, ended, stop), nullptr, limitMs);
    QVERIFY2(outcome.client, qPrintable(outcome.failure));

    // Fires only if an event loop runs during the call.
    bool eventsRan = false;
    QTimer::singleShot(0, [&eventsRan] { eventsRan = true; });
    const k4::CallResult result = OpenTestConnection(*outcome.client);
    QVERIFY(!eventsRan);
    QCOMPARE(shown, 1);
    QCOMPARE(ended, 1);
    if (told.isEmpty())
        QVERIFY2(result.returned(), result.reason().c_str());
    else
        QVERIFY2(QString::fromStdString(result.reason()).contains(told), result.reason().c_str());
    qunsetenv("K4_FAULT_PLAN");
    qunsetenv("K4_FAULT_FORWARD");
}

QTEST_GUILESS_MAIN(HostWaitCore)
#include "tst_host_wait_core.moc"
