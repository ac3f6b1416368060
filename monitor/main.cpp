// k4monitor: a watch of values at an interval, the table of calls and their statistics, and
// replay, on the core that K4 Test and k4call share.
#include "MonitorLibrary.h"
#include "MonitorWindow.h"
#include "ProcessSignals.h"
#include "QtMessagePresenter.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char *argv[])
{
    // Before any thread: a trace line is never cut by a signal or a limit on the file's size.
    k4::PrepareProcessSignals();
    // Before the application object, which needs a display: the usage, the version and a wrong
    // option need none.
    const MonitorCommandLine options = ParseMonitorCommandLine(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k4monitor"));
    QApplication::setApplicationVersion(QStringLiteral(K4_VERSION));
    QtMessagePresenter presenter;
    k4::LibraryStartOptions start = k4::LibraryStartOptions::forProgram(
        QApplication::applicationDirPath(), options.simulator, options.place);
    start.traceFile = options.trace.isEmpty() ? NewMonitorTrace() : options.trace;
    k4::StartedLibrary library = StartMonitorLibrary(presenter, std::move(start));
    if (!library)
        return 1;
    MonitorWindow window(library, presenter);
    QSettings settings(QStringLiteral("k4test"), QStringLiteral("k4monitor"));
    window.setSettings(&settings);
    if (options.simulator)
        window.setWindowTitle(window.windowTitle() + QStringLiteral(" (simulated controller)"));
    window.show();
    // A trace that cannot be shown says so in its box; the window stays.
    if (!options.open.isEmpty())
        window.openTrace(options.open);
    return QApplication::exec();
}
