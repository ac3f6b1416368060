// k4monitor: a watch of values at an interval, the table of calls and their statistics, and
// replay, on the core that K4 Test and k4call share.
#include "MonitorLibrary.h"
#include "MonitorWindow.h"
#include "ProgramOptions.h"
#include "QtMessagePresenter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>

namespace {

struct Options {
    bool simulator = false;
    bool inProcess = false;
    QString trace;
};

// Read before the application object, which needs a display: the usage, the version and a
// wrong option need none.
Options ParseOptions(int &argc, char *argv[])
{
    QCommandLineParser parser;
    const QCommandLineOption simulator(QStringLiteral("simulator"),
                                       QStringLiteral("Use the simulated controller."));
    const QCommandLineOption inProcess(
        QStringLiteral("in-process"),
        QStringLiteral("Load the library into K4 Monitor itself rather than into a process of "
                       "its own (a fault of the library then ends the monitor)."));
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Append the monitor's own calls to <file> (else to a new file in the "
                       "folder for temporary files)."),
        QStringLiteral("file"));
    parser.addOptions({simulator, inProcess, trace});
    k4::ProgramUsage usage;
    usage.name = QStringLiteral("k4monitor");
    usage.description = QStringLiteral(
        "K4 Monitor watches values of the controller at an interval, shows the calls of a "
        "trace (also while another program writes it), their statistics, and replays a trace.");
    usage.windowed = true;
    k4::ReadProgramOptions(parser, usage, argc, argv);
    return {parser.isSet(simulator), parser.isSet(inProcess), parser.value(trace)};
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = ParseOptions(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k4monitor"));
    QApplication::setApplicationVersion(QStringLiteral(K4_VERSION));
    QtMessagePresenter presenter;
    const auto library = StartMonitorLibrary(presenter, options.simulator, options.inProcess);
    if (!library)
        return 1;
    const QString trace =
        !options.trace.isEmpty()
            ? options.trace
            : QDir::temp().filePath(
                  QStringLiteral("k4monitor-%1-%2.jsonl")
                      .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
                      .arg(QCoreApplication::applicationPid()));
    MonitorWindow window(*library, presenter, trace);
    if (options.simulator)
        window.setWindowTitle(window.windowTitle() + QStringLiteral(" (simulated controller)"));
    window.show();
    return QApplication::exec();
}
