/*
 * Reads the command line into the choices for the library start, names a new trace file for the
 * monitor's own calls, and starts the library with the monitor's watcher, wait and message box
 * attached. Parsing ends the process itself on wrong usage, so its caller goes on only with values
 * that passed. The start shows its own failure box, so its caller need only test the library
 * returned.
 */
#include "MonitorLibrary.h"

#include "CallIndicator.h"
#include "ModalCallWait.h"
#include "ProgramOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cstdio>
#include <cstdlib>

MonitorCommandLine ParseMonitorCommandLine(int &argc, char *argv[])
{
    QCommandLineParser parser;
    const k4::LibraryCommandLine library(
        QStringLiteral("K4 Monitor"),
        QStringLiteral("the monitor's own calls go to a new file in the folder for temporary "
                       "files, named in the status bar and kept."));
    parser.addOptions(library.options());
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A call trace (*.jsonl) to show at the start."),
                                 QStringLiteral("[FILE]"));
    k4::ProgramUsage usage;
    usage.name = QStringLiteral("k4monitor");
    usage.description = QStringLiteral(
        "K4 Monitor watches values of the controller at an interval, shows the calls of a "
        "trace (also while another program writes it), their statistics, and replays a trace.");
    usage.windowed = true;
    k4::ReadProgramOptions(parser, usage, argc, argv);
    // An empty name would go to a file of the monitor's own choosing, unasked.
    if (const QString wrong = library.wrongValue(parser); !wrong.isEmpty()) {
        // Wrong usage goes to stderr and ends the process here, before any window or message box
        // is needed.
        std::fputs(qPrintable(QStringLiteral("k4monitor: %1\n").arg(wrong)), stderr);
        std::exit(usage.wrongUsageStatus);
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "k4monitor: one trace at a time, not %lld\n",
                     static_cast<long long>(files.size()));
        std::exit(usage.wrongUsageStatus);
    }
    // With no FILE given, value(0) yields an empty string where an index of 0 would be out of
    // range.
    return {parser.isSet(library.simulator),
            parser.isSet(library.inProcess) ? k4::LibraryPlace::InProcess : k4::LibraryPlace::Host,
            parser.value(library.trace), files.value(0)};
}

QString NewMonitorTrace()
{
    // The time is exact only to the second; the process number keeps apart two monitors started
    // within the same second.
    return QDir::temp().filePath(
        QStringLiteral("k4monitor-%1-%2.jsonl")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
            .arg(QCoreApplication::applicationPid()));
}

k4::StartedLibrary StartMonitorLibrary(k4::MessagePresenter &presenter,
                                       k4::LibraryStartOptions options)
{
    options.tool = QStringLiteral("k4monitor");
    options.watcher = std::make_unique<CallIndicator>();
    options.wait = std::make_unique<ModalCallWait>();
    // The presenter is held by reference, so it must live as long as the started library can still
    // report a trace line.
    options.traceWriteFailed = [&presenter](const QString &text) {
        presenter.showWithApplicationTitle(text);
    };
    // The real library looked for where K4 Test looks (the simulated controller's search
    // takes no system path).
    const bool lookedForReal = !options.given && options.search.systemSearchPath;
    k4::StartedLibrary started = k4::StartLibrary(std::move(options));
    if (!started) {
        QString failure = started.failure;
        if (started.failed == k4::StartedLibrary::Failure::Library && lookedForReal)
            failure += QStringLiteral("\n\nTo try K4 Monitor with the simulated controller "
                                      "instead, start it as:\nk4monitor --simulator");
        presenter.showWithApplicationTitle(failure);
    }
    return started;
}
