// Takes the README's screenshots of K4 Monitor against the simulated controller: the watch
// running with the trend of a row, the table of its calls with a buffer in the detail pane, and
// their statistics with the duration plot and histogram.
#include "Controls.h"
#include "MonitorLibrary.h"
#include "MonitorWindow.h"
#include "RecordingPresenter.h"
#include "StatisticsPass.h"
#include "WatchTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));
    folder.mkpath(QStringLiteral("."));
    QStringList unwritten;
    // The window as it stands, into the folder under this name.
    const auto take = [&](QWidget &window, const char *name) {
        const QString file = folder.filePath(QString::fromLatin1(name));
        if (!window.grab().save(file))
            unwritten.append(file);
        std::printf("%s\n", qPrintable(file));
    };
    RecordingPresenter presenter;
    QTemporaryDir session;
    k4::LibraryStartOptions options =
        k4::LibraryStartOptions::forProgram(QApplication::applicationDirPath(), true);
    options.traceFile = session.filePath(QStringLiteral("session.jsonl"));
    const k4::StartedLibrary library = StartMonitorLibrary(presenter, std::move(options));
    if (!library)
        return 1;
    MonitorWindow window(library, presenter);
    window.setWindowTitle(window.windowTitle() + QStringLiteral(" (simulated controller)"));
    window.resize(1100, 620);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    Control<QLineEdit>(window, "txtConNr").setText(QStringLiteral("1"));
    Control<QAbstractButton>(window, "btnOpen").click();
    const struct {
        const char *call;
        int interval;
    } rows[] = {{"db_read_ex6 blockNumber=1 amount=8", 200},
                {"field_read_ex6 fieldTypeCode=116 amount=2", 100},
                {"mb_bittest_ex6 mbn=3 bn=2", 500},
                {"as_zustand_ex6", 1000},
                {"db_read_ex6 blockNumber=999 amount=4", 1000}};
    for (const auto &row : rows) {
        QString error;
        if (!window.watch().addRow(QString::fromLatin1(row.call), row.interval, error))
            return 1;
    }
    window.watch().start();
    QTest::qWait(2300);
    // The trend of the timer field, whose values move.
    Control<QTableView>(window, "tblWatch").selectRow(1);
    QTest::qWait(300);
    take(window, "monitor-watch.png");
    window.watch().stop();

    auto &tabs = Control<QTabWidget>(window, "tabs");
    tabs.setCurrentIndex(1);
    QTest::qWait(400);
    auto &table = Control<QTableView>(window, "tblCalls");
    // A data block read, its bytes in the detail pane.
    table.selectRow(1);
    QTest::qWait(200);
    take(window, "monitor-calls.png");
    // Scrolled to the buffer's bytes.
    auto &detail = Control<QPlainTextEdit>(window, "txtDetail");
    detail.find(QStringLiteral("outputs"));
    detail.centerCursor();
    QTest::qWait(100);
    take(detail, "monitor-detail.png");

    tabs.setCurrentIndex(2);
    window.statisticsPass().waitForDone();
    QTest::qWait(400);
    window.statisticsPass().waitForDone();
    QTest::qWait(200);
    take(window, "monitor-statistics.png");
    take(Control<QWidget>(window, "splitPlots"), "monitor-plots.png");
    if (!unwritten.isEmpty())
        std::printf("could not write %s\n", qPrintable(unwritten.join(QStringLiteral(", "))));
    return unwritten.isEmpty() && presenter.boxes.empty() ? 0 : 1;
}
