// The monitor's figures, one process per measurement, each writing its figure to a file:
//   k4bench_monitor write TRACE CALLS   a trace of so many calls, as k4call writes them
//   k4bench_monitor open TRACE OUT      the monitor opens it: ms to the first screen of rows
//   k4bench_monitor floor TRACE OUT     every line parsed by Qt's JSON: ms
//   k4bench_monitor watch OUT           a watch of 20 rows at 100 ms: % of one core
//   k4bench_monitor calls OUT           the same calls from a bare timer: % of one core
//   k4bench_monitor filter TRACE OUT    the display filter of monitor_filter over it: ms
//   k4bench_monitor sort TRACE OUT      the calls sorted by duration: ms (the peak memory is
//                                       the figure)
//   k4bench_monitor busy TRACE          replay, text filter, display filter, sort and CSV
//                                       export of the opened trace: for each the longest the
//                                       window went without its event loop and the whole time,
//                                       in ms (printed)
#include "FirstPaint.h"

#include "CallTable.h"
#include "CommunicationLibrary.h"
#include "MonitorLibrary.h"
#include "MonitorWindow.h"
#include "StatisticsPass.h"
#include "WatchTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// A library whose calls cost nothing: what remains is the monitor's own work.
class QuietLibrary final : public k4::CommunicationLibrary {
protected:
    k4::CallResult call(k4::Entry, k4::Arguments) override { return {}; }
};

// A box would mean that something broke: the figure is not measured then.
class NoBoxes final : public k4::MessagePresenter {
public:
    void showMessage(const QString &, const QString &text) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::exit(4);
    }
};

// The quiet library as the monitor starts its own, with the session's trace in `folder`.
k4::StartedLibrary StartedAround(k4::CommunicationLibrary &library, k4::MessagePresenter &presenter,
                                 const QTemporaryDir &folder)
{
    k4::LibraryStartOptions options;
    options.given = &library;
    options.traceFile = folder.filePath(QStringLiteral("session.jsonl"));
    return StartMonitorLibrary(presenter, std::move(options));
}

// The monitor's window on the quiet library.
struct QuietMonitor {
    QuietLibrary library;
    QTemporaryDir folder;
    NoBoxes presenter;
    k4::StartedLibrary started = StartedAround(library, presenter, folder);
    MonitorWindow window{started, presenter};
};

double CpuSeconds()
{
#if defined(_WIN32)
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto ticks = [](const FILETIME &time) {
        return double((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e7;
#else
    return double(std::clock()) / CLOCKS_PER_SEC;
#endif
}

void WriteFigure(const char *path, double value)
{
    QFile out(QString::fromLocal8Bit(path));
    if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::number(value, 'f', 3)) < 0)
        std::exit(3);
}

int Write(const char *path, long calls)
{
    QFile out(QString::fromLocal8Bit(path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 3;
    QByteArray piece;
    for (long seq = 1; seq <= calls; ++seq) {
        const QByteArray n = QByteArray::number(qlonglong(seq));
        // Reads of a data block, the marker bit and the state, as a watch makes them.
        switch (seq % 3) {
        case 0:
            piece += "{\"seq\":" + n +
                     ",\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.123456Z\",\"entry\":\"db_"
                     "read_ex6\",\"inputs\":{\"amount\":16,\"blockNumber\":1,\"bufferLength\":16,"
                     "\"dataTypeCode\":2,\"spare\":0,\"startNumber\":0}}\n"
                     "{\"seq\":" +
                     n +
                     ",\"event\":\"result\",\"entry\":\"db_read_ex6\",\"code\":0,\"outputs\":{"
                     "\"amount\":16,\"buffer\":\"0104070a0d101316191c1f2225282b2e\","
                     "\"bufferLength\":16,\"spare\":0},\"durationMicros\":" +
                     QByteArray::number(40 + seq % 17) + "}\n";
            break;
        case 1:
            piece +=
                "{\"seq\":" + n +
                ",\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.123456Z\",\"entry\":\"mb_"
                "bittest_ex6\",\"inputs\":{\"bitNumber\":1,\"markerByteNumber\":3,\"value\":0}}\n"
                "{\"seq\":" +
                n +
                ",\"event\":\"result\",\"entry\":\"mb_bittest_ex6\",\"code\":0,\"outputs\":{"
                "\"value\":1},\"durationMicros\":" +
                QByteArray::number(20 + seq % 7) + "}\n";
            break;
        default:
            piece += "{\"seq\":" + n +
                     ",\"event\":\"call\",\"time\":\"2026-12-22T10:00:00.123456Z\",\"entry\":\"as_"
                     "zustand_ex6\",\"inputs\":{\"state\":0}}\n"
                     "{\"seq\":" +
                     n + ",\"event\":\"result\",\"entry\":\"as_zustand_ex6\",\"code\":" +
                     (seq % 101 == 0 ? "28720" : "0") +
                     ",\"outputs\":{\"state\":8},\"durationMicros\":" +
                     QByteArray::number(15 + seq % 5) + "}\n";
        }
        if (piece.size() > (1 << 20)) {
            out.write(piece);
            piece.clear();
        }
    }
    out.write(piece);
    return 0;
}

int Floor(const char *path, const char *figure)
{
    QElapsedTimer took;
    took.start();
    QFile in(QString::fromLocal8Bit(path));
    if (!in.open(QIODevice::ReadOnly))
        return 3;
    qint64 objects = 0;
    while (!in.atEnd())
        objects += QJsonDocument::fromJson(in.readLine()).isObject() ? 1 : 0;
    WriteFigure(figure, double(took.nsecsElapsed()) / 1e6);
    return objects > 0 ? 0 : 3;
}

int Open(int argc, char *argv[], const char *path, const char *figure)
{
    QApplication application(argc, argv);
    QuietMonitor monitor;
    MonitorWindow &window = monitor.window;
    window.show();
    QCoreApplication::processEvents();
    auto &table = *window.findChild<QTableView *>(QStringLiteral("tblCalls"));
    window.findChild<QTabWidget *>(QStringLiteral("tabs"))->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QElapsedTimer took;
    took.start();
    window.showTrace(QString::fromLocal8Bit(path), false);
    new AfterFirstPaint(*table.viewport(), [&] {
        if (window.calls().rowCount() == 0)
            std::exit(5);
        WriteFigure(figure, double(took.nsecsElapsed()) / 1e6);
        // The statistics fill in behind; the peak memory counts them too.
        QObject::connect(&window.statisticsPass(), &StatisticsPass::finished, &application,
                         &QCoreApplication::quit);
    });
    table.viewport()->update();
    return QApplication::exec();
}

// The display filter that monitor_filter measures.
const QString kMeasuredFilter = QStringLiteral("entry == db_read_ex6 && durationMicros > 100");

// The monitor with the trace open and its statistics done, so that they take nothing from what
// is measured; the table of calls in view.
bool Opened(QuietMonitor &monitor, const char *path)
{
    MonitorWindow &window = monitor.window;
    window.show();
    window.findChild<QTabWidget *>(QStringLiteral("tabs"))->setCurrentIndex(1);
    if (!window.showTrace(QString::fromLocal8Bit(path), false))
        return false;
    window.statisticsPass().waitForDone();
    QCoreApplication::processEvents();
    return true;
}

void EnterDisplayFilter(MonitorWindow &window, const QString &text)
{
    auto &field = *window.findChild<QLineEdit *>(QStringLiteral("txtDisplayFilter"));
    field.setText(text);
    Q_EMIT field.returnPressed();
}

void WaitFor(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int FilterOrSort(int argc, char *argv[], const char *path, const char *figure, bool sort)
{
    QApplication application(argc, argv);
    QuietMonitor monitor;
    MonitorWindow &window = monitor.window;
    if (!Opened(monitor, path))
        return 3;
    QElapsedTimer took;
    took.start();
    if (sort) {
        if (!window.calls().sortBy(CallTable::Duration, Qt::AscendingOrder))
            return 3;
        WaitFor([&window] { return !window.calls().sorting(); });
    } else {
        EnterDisplayFilter(window, kMeasuredFilter);
        WaitFor([&window] { return !window.calls().filtering(); });
    }
    WriteFigure(figure, double(took.nsecsElapsed()) / 1e6);
    // A third of the calls are reads, of which those of 101 µs and more pass: none here.
    return window.calls().rowCount() >= 0 ? 0 : 3;
}

int Watch(int argc, char *argv[], const char *figure, bool window)
{
    QApplication application(argc, argv);
    QuietLibrary library;
    QTemporaryDir folder;
    constexpr int kRows = 20;
    constexpr int kSeconds = 5;
    NoBoxes presenter;
    k4::StartedLibrary started;
    std::unique_ptr<MonitorWindow> monitor;
    QTimer bare;
    if (window) {
        started = StartedAround(library, presenter, folder);
        monitor = std::make_unique<MonitorWindow>(started, presenter);
        monitor->show();
        QString error;
        for (int row = 0; row < kRows; ++row) {
            const QString call =
                row % 2 ? QStringLiteral("db_read_ex6 blockNumber=%1 amount=16").arg(row)
                        : QStringLiteral("mb_bittest_ex6 mbn=%1 bn=1").arg(row);
            if (!monitor->watch().addRow(call, 100, error))
                return 3;
        }
    } else {
        // The floor: the same calls, from a timer, without a window.
        bare.setInterval(100);
        QObject::connect(&bare, &QTimer::timeout, [&library] {
            std::int32_t amount = 16, length = 1024, spare = 0;
            std::uint8_t buffer[1025]{}, value = 0;
            for (int row = 0; row < kRows; ++row) {
                if (row % 2)
                    library.db_read_ex6(std::int16_t(row), 2, 0, &amount, &length, buffer, &spare);
                else
                    library.mb_bittest_ex6(std::int16_t(row), 1, &value);
            }
        });
    }
    QTimer::singleShot(500, [&] {
        const double cpu = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        if (monitor)
            monitor->watch().start();
        else
            bare.start();
        QTimer::singleShot(kSeconds * 1000, [&, cpu, wall] {
            WriteFigure(figure, (CpuSeconds() - cpu) / (double(wall.nsecsElapsed()) / 1e9) * 100);
            QCoreApplication::quit();
        });
    });
    return QApplication::exec();
}

// Runs `action` from the event loop until `done`, timing the longest gap between two turns of
// the loop (what an operator sees as a frozen window) and the whole.
void Frozen(const char *name, const std::function<void()> &action,
            const std::function<bool()> &done)
{
    QElapsedTimer whole, sinceTurn;
    qint64 longest = 0;
    QTimer turn;
    turn.setInterval(1);
    QEventLoop loop;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.nsecsElapsed());
        sinceTurn.restart();
        if (done())
            loop.quit();
    });
    QTimer::singleShot(0, [&] {
        whole.start();
        sinceTurn.start();
        turn.start();
        action();
    });
    loop.exec();
    std::printf("%s: window frozen at most %.1f ms, all %.1f ms\n", name, double(longest) / 1e6,
                double(whole.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
}

int Busy(int argc, char *argv[], const char *path)
{
    QApplication application(argc, argv);
    QuietMonitor monitor;
    MonitorWindow &window = monitor.window;
    const QString csv = monitor.folder.filePath(QStringLiteral("table.csv"));
    window.setFileChooser([&csv](const QString &, bool) { return csv; });
    if (!Opened(monitor, path))
        return 3;
    const auto button = [&window](const char *name) {
        return window.findChild<QAbstractButton *>(QString::fromLatin1(name));
    };
    Frozen(
        "replay", [&] { button("btnReplay")->click(); }, [&] { return !window.replaying(); });
    auto &filter = *window.findChild<QLineEdit *>(QStringLiteral("txtFilter"));
    Frozen(
        "text filter",
        [&] {
            filter.setText(QStringLiteral("0x7030"));
            Q_EMIT filter.returnPressed();
        },
        [&] { return !window.calls().filtering(); });
    filter.clear();
    Q_EMIT filter.returnPressed();
    WaitFor([&window] { return !window.calls().filtering(); });
    Frozen(
        "display filter", [&] { EnterDisplayFilter(window, kMeasuredFilter); },
        [&] { return !window.calls().filtering(); });
    EnterDisplayFilter(window, QString());
    WaitFor([&window] { return !window.calls().filtering(); });
    Frozen(
        "sort by duration", [&] { window.calls().sortBy(CallTable::Duration, Qt::AscendingOrder); },
        [&] { return !window.calls().sorting(); });
    Frozen(
        "CSV export", [&] { button("btnExport")->click(); }, [&] { return !window.exporting(); });
    return QFile::exists(csv) ? 0 : 3;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4)
        return Write(argv[2], std::atol(argv[3]));
    if (mode == "floor" && argc == 4)
        return Floor(argv[2], argv[3]);
    if (mode == "open" && argc == 4)
        return Open(argc, argv, argv[2], argv[3]);
    if ((mode == "watch" || mode == "calls") && argc == 3)
        return Watch(argc, argv, argv[2], mode == "watch");
    if ((mode == "filter" || mode == "sort") && argc == 4)
        return FilterOrSort(argc, argv, argv[2], argv[3], mode == "sort");
    if (mode == "busy" && argc == 3)
        return Busy(argc, argv, argv[2]);
    std::fprintf(stderr,
                 "usage: %s write TRACE CALLS | open TRACE OUT | floor TRACE OUT | "
                 "filter TRACE OUT | sort TRACE OUT | watch OUT | calls OUT | busy TRACE\n",
                 argv[0]);
    return 2;
}
