#include "MonitorLibrary.h"

#include "CallIndicator.h"
#include "ProgramOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

MonitorCommandLine ParseMonitorCommandLine(int &argc, char *argv[])
{
    QCommandLineParser parser;
    const LibraryCommandLine library(
        QStringLiteral("K4 Monitor"),
        QStringLiteral("the monitor's own calls go to a new file in the folder for temporary "
                       "files, named in the status bar and kept."));
    parser.addOptions(library.options());
    ProgramUsage usage;
    usage.name = QStringLiteral("k4monitor");
    usage.description = QStringLiteral(
        "K4 Monitor watches values of the controller at an interval, shows the calls of a "
        "trace (also while another program writes it), their statistics, and replays a trace.");
    usage.windowed = true;
    ReadProgramOptions(parser, usage, argc, argv);
    return {parser.isSet(library.simulator),
            parser.isSet(library.inProcess) ? LibraryPlace::InProcess : LibraryPlace::Host,
            parser.value(library.trace)};
}

QString NewMonitorTrace()
{
    return QDir::temp().filePath(
        QStringLiteral("k4monitor-%1-%2.jsonl")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
            .arg(QCoreApplication::applicationPid()));
}

std::unique_ptr<CommunicationLibrary> StartMonitorLibrary(MessagePresenter &presenter,
                                                          bool simulator, bool inProcess)
{
    // The one library start of every front end, with the search rules it shares.
    LibraryStartOptions options =
        LibraryStartOptions::forProgram(QCoreApplication::applicationDirPath(), simulator,
                                        inProcess ? LibraryPlace::InProcess : LibraryPlace::Host);
    options.watcher = std::make_unique<CallIndicator>();
    StartedLibrary started = StartLibrary(std::move(options));
    if (!started) {
        QString failure = started.failure;
        if (!simulator)
            failure += QStringLiteral("\n\nTo try K4 Monitor with the simulated controller "
                                      "instead, start it as: k4monitor --simulator");
        presenter.showWithApplicationTitle(failure);
    }
    return std::move(started.library);
}
