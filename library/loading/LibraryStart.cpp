#include "LibraryStart.h"

#include "CallTrace.h"
#include "HostClient.h"
#include "LibraryBinding.h"
#include "LibraryExports.h"
#include "TraceLines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <utility>

namespace k4 {

LibraryStartOptions LibraryStartOptions::forProgram(const QString &programFolder, bool simulator,
                                                    LibraryPlace place)
{
    LibraryStartOptions options;
    options.programFolder = programFolder;
    options.search = LibrarySearch::forProgram(programFolder, simulator);
    options.place = place;
    return options;
}

LibraryCommandLine::LibraryCommandLine(const QString &program, const QString &withoutTrace,
                                       const QString &fileText)
    : simulator(QStringLiteral("simulator"),
                QStringLiteral("Talk to the simulated controller that comes with K4 Test instead "
                               "of the real library."))
    , trace(
          QStringLiteral("trace"),
          QStringLiteral("Append every call into the library to <file>, as JSON Lines.") +
              (withoutTrace.isEmpty() ? QString() : QStringLiteral(" Without it: ") + withoutTrace),
          QStringLiteral("file"))
    , inProcess(QStringLiteral("in-process"),
                QStringLiteral("Load the library into %1 itself rather than into a process of "
                               "its own (for debugging a library: a fault of the library then "
                               "ends %1).")
                    .arg(program))
    , libraryFile(QStringLiteral("library"), fileText, QStringLiteral("path"))
    , offersFile(!fileText.isEmpty())
{
}

QString LibraryCommandLine::wrongValue(const QCommandLineParser &parser) const
{
    if (offersFile && parser.isSet(libraryFile)) {
        if (parser.isSet(simulator))
            return QStringLiteral("--library and --simulator exclude each other");
        if (parser.value(libraryFile).isEmpty())
            return QStringLiteral("--library needs a file: the path given is empty");
    }
    if (parser.isSet(trace) && parser.values(trace).contains(QString()))
        return QStringLiteral("--trace: the file name is empty");
    return {};
}

StartedLibrary::StartedLibrary() = default;
StartedLibrary::~StartedLibrary() = default;
StartedLibrary::StartedLibrary(StartedLibrary &&) noexcept = default;
StartedLibrary &StartedLibrary::operator=(StartedLibrary &&) noexcept = default;

bool StartedLibrary::finish()
{
    if (HostClient *host = std::exchange(loading, nullptr)) {
        const QString why = host->waitUntilReady();
        path = host->path();
        if (!why.isEmpty()) {
            // The library stays: what was handed it may hold it until it ends.
            failed = Failure::Library;
            failure = why;
        }
    }
    return failed == Failure::None;
}

CommunicationLibrary &StartedLibrary::calls() const
{
    if (trace)
        return *trace;
    return *library;
}

StartedLibrary StartLibrary(LibraryStartOptions options)
{
    StartedLibrary started;
    if (!options.traceFile.isEmpty()) {
        started.traceFile = OpenTraceFile(options.traceFile, started.failure);
        if (!started.traceFile) {
            started.failed = StartedLibrary::Failure::Trace;
            return started;
        }
    }
    // Only with a trace, which stays with the library: a library taken out alone tells no one.
    if (!options.events && started.traceFile) {
        started.ownEvents = std::make_unique<LibraryEvents>();
        options.events = started.ownEvents.get();
    }
    if (options.given) {
        started.library = std::make_unique<ForwardingLibrary>(*options.given);
        if (const std::optional<LibraryExports> exports = ExportsOf(*options.given))
            started.path = exports->file;
    } else if (options.place == LibraryPlace::InProcess) {
        LibraryBinding::Outcome outcome = LibraryBinding::load(options.search);
        if (outcome.binding)
            started.path = outcome.binding->path();
        started.library = std::move(outcome.binding);
        started.failure = outcome.failure;
    } else if (options.early && !started.traceFile) {
        std::unique_ptr<HostClient> host = HostClient::begin(
            HostClient::hostBeside(options.programFolder), options.search,
            std::move(options.watcher), options.events, options.timeoutMs, std::move(options.wait));
        started.loading = host.get();
        started.library = std::move(host);
        return started;
    } else {
        HostClient::Outcome outcome = HostClient::start(
            HostClient::hostBeside(options.programFolder), options.search,
            std::move(options.watcher), options.events, options.timeoutMs, std::move(options.wait));
        if (outcome.client)
            started.path = outcome.client->path();
        started.library = std::move(outcome.client);
        started.failure = outcome.failure;
    }
    if (!started.library) {
        started.failed = StartedLibrary::Failure::Library;
        started.traceFile.reset();
        return started;
    }
    // The trace wraps the library that the front end is given, so that it sees every call.
    if (!started.traceFile)
        return started;
    started.trace = std::make_unique<CallTrace>(*started.library, *started.traceFile,
                                                std::move(options.traceWriteFailed));
    k4::TraceRun run;
    run.tool = options.tool;
    run.version = k4::ProgramVersion();
    run.library = QDir::toNativeSeparators(started.path);
    run.inProcess = options.place == LibraryPlace::InProcess;
    run.processId = QCoreApplication::applicationPid();
    if (const std::optional<LibraryExports> exports =
            ExportsOf(options.given ? *options.given : *started.library))
        run.exportNames = exports->names;
    started.trace->writeRun(run);
    // The trace lives on the heap, where it stays while the library runs.
    CallTrace *trace = started.trace.get();
    if (!options.events)
        return started;
    options.events->onHostEnded([trace](const LibraryEvents::HostEnded &ended) {
        if (ended.outsideCall)
            trace->writeRestart(ended.how);
    });
    return started;
}

} // namespace k4
