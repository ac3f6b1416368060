// k4call: one call into the communication library per command line (or per line of a script),
// through the library host as K4 Test makes them, with the dialogs' number parser and texts; and
// the replay of a call trace.
#include "CallFrame.h"
#include "CallResultLines.h"
#include "CallWords.h"
#include "EarlyHost.h"
#include "EntryUsage.h"
#include "LibraryInfo.h"
#include "NumberText.h"
#include "ProcessEnd.h"
#include "Prompt.h"
#include "Repeat.h"
#include "Replay.h"
#include "ScriptLine.h"
#include "SessionCommand.h"
#include "ShowValues.h"
#include "StandardInput.h"
#include "StatisticsReport.h"
#include "TerminalWatcher.h"
#include "UsageChecks.h"

#include "CallProfiles.h"
#include "CallTrace.h"
#include "CommunicationLibrary.h"
#include "HostClient.h"
#include "LibraryExports.h"
#include "LibraryStart.h"
#include "NameText.h"
#include "ProcessSignals.h"
#include "ProgramOptions.h"
#include "ResultReporting.h"
#include "TerminalText.h"
#include "TraceLines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Exit status: every call succeeded, a call failed, the command line (or a script, or a trace)
// asks for something that cannot be done or the evidence cannot be written, a call did not
// complete (the library's process ended, it wrote beyond or before what it was offered, the time
// allowed ran out) or the library's process ended between calls.
enum class ExitStatus { Succeeded = 0, Failed = 1, Usage = 2, NotCompleted = 3 };

// What the calls made give: a call that did not complete outweighs one that failed.
ExitStatus StatusOfCalls(bool allSucceeded, bool allCompleted)
{
    if (!allCompleted)
        return ExitStatus::NotCompleted;
    return allSucceeded ? ExitStatus::Succeeded : ExitStatus::Failed;
}

void Print(std::FILE *out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
}

// A message on standard error. What it quotes may come from the library, a script or a trace:
// its control characters are escaped and its further lines indented.
void Tell(const QString &message)
{
    Print(stderr, QStringLiteral("k4call: %1\n").arg(k4::TerminalText(message, kTextIndent)));
}

// Set once the library is loaded into k4call itself.
bool gInProcess = false;

// Ends k4call with `status`, everything printed flushed first. A library loaded in process is
// not unloaded, nor are the exit's handlers run: its code at unload or at exit could end the
// process with a status of its own, and the status is the one that the calls earned.
[[noreturn]] void Exit(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (!gInProcess)
        std::exit(status);
    EndProcessNow(status);
}

[[noreturn]] void Refuse(const QString &message)
{
    Tell(message);
    Exit(int(ExitStatus::Usage));
}

// The entry point whose call into the library in process is under way: a library that ends
// the process meanwhile (exit) leaves a line naming it and status 3, not its own status.
std::string_view gCallUnderWay;

extern "C" void EndedDuringCall()
{
    if (gCallUnderWay.empty())
        return;
    std::fflush(stdout);
    static const char kDid[] = " did not complete: the library ended k4call's process during "
                               "the call\n";
    std::fputs("k4call: ", stderr);
    std::fwrite(gCallUnderWay.data(), 1, gCallUnderWay.size(), stderr);
    std::fputs(kDid, stderr);
    std::fflush(stderr);
    std::_Exit(int(ExitStatus::NotCompleted));
}

// Standard output, flushed at each result: what is printed is never lost in a buffer when the
// library ends the process, and what cannot be printed ends k4call with `lacking` named.
void Output(const QByteArray &bytes, const QString &lacking)
{
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) ==
            std::size_t(bytes.size()) &&
        std::fflush(stdout) == 0)
        return;
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    Refuse(
        QStringLiteral("standard output cannot be written (%1); it lacks %2.").arg(why, lacking));
}

// The wrong lines of a script file that its check names before k4call ends; how many more
// there are follows them.
constexpr std::int64_t kMostWrongLinesTold = 20;

// Reads the script line by line (up to `end` when not negative) and hands each line's call to
// `call` with its line number. A wrong line is told at once, naming it; `checkWhole` reads on to
// tell every wrong line (the first kMostWrongLinesTold) and makes no call after the first wrong
// one, else the first wrong line ends the reading. Either way a wrong line ends k4call.
void ReadScript(QIODevice &in, const QString &name, qint64 end, bool checkWhole,
                const std::function<void(CallFrame &, std::int64_t, const Repetition &)> &call)
{
    k4::LineReader reader(in, end);
    std::int64_t wrongLines = 0;
    const auto wrong = [&](const QString &why) {
        const QString told =
            QStringLiteral("%1, line %2: %3").arg(name).arg(reader.lineNumber()).arg(why);
        if (!checkWhole)
            Refuse(told);
        if (++wrongLines <= kMostWrongLinesTold)
            Tell(told);
    };
    QByteArray line;
    while (reader.next(line)) {
        const LineCall read = LineToCall(line);
        if (!read.error.isEmpty())
            wrong(read.error);
        else if (read.frame && wrongLines == 0)
            call(*read.frame, reader.lineNumber(), read.repetition);
    }
    // A line too long, or a device that fails, ends the reading there.
    if (!reader.error().isEmpty())
        wrong(reader.error());
    if (wrongLines > kMostWrongLinesTold)
        Tell(QStringLiteral("%1: %2").arg(name,
                                          k4::CountText(wrongLines - kMostWrongLinesTold,
                                                        u"more wrong line", u"more wrong lines")));
    if (wrongLines > 0)
        Exit(int(ExitStatus::Usage));
}

// Makes the calls of a script: a file is checked whole before its first call, standard input
// (or a pipe) line by line, each line called as it comes.
void RunScript(const QString &path,
               const std::function<void(CallFrame &, std::int64_t, const Repetition &)> &call)
{
    if (path == QStringLiteral("-")) {
        StandardInput in;
        ReadScript(in, path, -1, false, call);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (file.isSequential()) {
        ReadScript(file, path, -1, false, call);
        return;
    }
    ReadScript(file, path, -1, true, [](CallFrame &, std::int64_t, const Repetition &) {});
    const qint64 checked = file.pos();
    if (!file.seek(0))
        Refuse(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // Checked: a line that is wrong now was changed meanwhile, and ends the calls there.
    ReadScript(file, path, checked, false, call);
}

// How the library is started, as every front end starts it: in the library host unless
// --in-process.
struct LibraryRequest {
    QString path; // --library: that file alone
    bool simulator = false;
    k4::LibraryPlace place = k4::LibraryPlace::Host;
    int timeoutMs = 0;
    QString session; // not empty: the library that this session holds
    int idleSeconds = 0;
};

struct Loaded {
    std::unique_ptr<k4::CommunicationLibrary> library;
    QString path; // the file loaded
    std::optional<k4::LibraryExports> exports;
    k4::SessionLibrary *session = nullptr; // the library is a session's
};

Loaded LoadLibrary(const LibraryRequest &request, k4::LibraryEvents *events)
{
    if (!request.session.isEmpty()) {
        k4::OpenedSession opened = OpenSessionFor(
            request.session, {request.simulator, request.path, request.timeoutMs, false},
            request.idleSeconds, events);
        if (!opened.library) {
            Print(stderr, QStringLiteral("k4call: %1\n").arg(opened.failure));
            std::exit(int(opened.failed == k4::OpenedSession::Failure::Timeout
                              ? ExitStatus::NotCompleted
                              : ExitStatus::Usage));
        }
        Loaded loaded;
        loaded.session = opened.library.get();
        loaded.path = QDir::toNativeSeparators(opened.library->path());
        loaded.exports = k4::LibraryExports{opened.library->path(), opened.library->exportNames()};
        loaded.library = std::move(opened.library);
        return loaded;
    }
    k4::LibraryStartOptions options = k4::LibraryStartOptions::forProgram(
        QCoreApplication::applicationDirPath(), request.simulator, request.place);
    if (!request.path.isEmpty())
        options.search = k4::LibrarySearch::forFile(request.path);
    options.events = events;
    options.timeoutMs = request.timeoutMs;
    options.watcher = std::make_unique<TerminalWatcher>(request.timeoutMs > 0, Tell);
    gInProcess = gInProcess || request.place == k4::LibraryPlace::InProcess;
    k4::StartedLibrary started = k4::StartLibrary(std::move(options));
    if (!started) {
        QString failure = started.failure;
        if (!request.simulator)
            failure += QStringLiteral(
                "\nTo call the simulated controller that comes with K4 Test instead, start it "
                "as: k4call --simulator ...");
        Refuse(failure);
    }
    std::optional<k4::LibraryExports> exports = k4::ExportsOf(*started.library);
    return {std::move(started.library), QDir::toNativeSeparators(started.path), std::move(exports)};
}

// --timeout SECONDS: a positive number of seconds, a fraction allowed, at most what a timer
// holds in milliseconds.
int TimeoutMs(const QString &text)
{
    constexpr double kMostSeconds = std::numeric_limits<int>::max() / 1000.0;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds <= 0)
        Refuse(QStringLiteral("--timeout: \"%1\" is not a positive number of seconds").arg(text));
    if (seconds > kMostSeconds)
        Refuse(QStringLiteral("--timeout: \"%1\" is more than the longest wait, %2 seconds")
                   .arg(text, QString::number(kMostSeconds, 'f', 3)));
    return std::max(1, int(std::lround(seconds * 1000)));
}

// Where the calls' lines go: the trace file, and with --json standard output.
struct Evidence {
    QFile *trace = nullptr;
    QFile *printed = nullptr;
};

// The library as k4call calls it: loaded, inside the trace and (--json) the lines on standard
// output, each begun with the run's line. A line that cannot be written ends k4call there. A
// library host that ended between two calls is told on standard error and in the trace.
class CalledLibrary final : public k4::CommunicationLibrary {
public:
    CalledLibrary(const LibraryRequest &request, const Evidence &evidence)
    {
        m_events.onHostEnded([this](const k4::LibraryEvents::HostEnded &ended) {
            // An end during a call is told with the call.
            if (!ended.outsideCall)
                return;
            if (!ended.beforeRun)
                ++m_endsBetweenCalls;
            Tell(ended.text.simplified());
            for (std::optional<k4::CallTrace> *trace : {&m_trace, &m_printed}) {
                if (*trace)
                    (*trace)->writeRestart(ended.how);
            }
        });
        Loaded loaded = LoadLibrary(request, &m_events);
        m_loaded = std::move(loaded.library);
        m_host = dynamic_cast<k4::HostClient *>(m_loaded.get());
        m_session = loaded.session;
        m_top = m_loaded.get();
        k4::TraceRun run;
        run.tool = QStringLiteral("k4call");
        run.version = k4::ProgramVersion();
        run.library = loaded.path;
        run.inProcess = request.place == k4::LibraryPlace::InProcess;
        run.processId = QCoreApplication::applicationPid();
        if (loaded.exports)
            run.exportNames = loaded.exports->names;
        if (m_session) {
            run.session = m_session->name();
            run.sessionProcessId = m_session->sessionProcessId();
            run.hostProcessId = m_session->hostProcessId();
        }
        const auto refuse = [](const QString &text) {
            Refuse(text);
        };
        if (evidence.trace) {
            m_top = &m_trace.emplace(*m_top, *evidence.trace, refuse);
            m_trace->writeRun(run);
        }
        if (evidence.printed) {
            m_top = &m_printed.emplace(*m_top, *evidence.printed, refuse,
                                       QStringLiteral("standard output"));
            m_printed->writeRun(run);
        }
    }

    // The script line whose calls follow, for their lines; 0: none.
    void setScriptLine(std::int64_t line)
    {
        for (std::optional<k4::CallTrace> *lines : {&m_trace, &m_printed}) {
            if (*lines)
                (*lines)->setScriptLine(line);
        }
    }

    // How often the library's process ended while no call waited for it.
    std::int64_t endsBetweenCalls() const { return m_endsBetweenCalls; }
    bool inProcess() const { return !m_host && !m_session; }

    k4::CallResult call(k4::Entry entry, k4::Arguments arguments) override
    {
        // A host that ended since the last call is told before this call's lines.
        if (m_host)
            m_host->lookForEnd();
        else if (m_session)
            m_session->lookForEnd();
        else
            gCallUnderWay = k4::Info(entry).name;
        const k4::CallResult result = m_top->call(entry, arguments);
        gCallUnderWay = {};
        // No event loop runs between k4call's calls: what the host client let go of when its
        // process ended (deleteLater) is deleted here, not held until k4call ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return result;
    }

private:
    // First, so that it outlives the library that tells it.
    k4::LibraryEvents m_events;
    std::unique_ptr<k4::CommunicationLibrary> m_loaded;
    std::optional<k4::CallTrace> m_trace, m_printed;
    k4::HostClient *m_host = nullptr;        // in the library host: null in process
    k4::SessionLibrary *m_session = nullptr; // a session's library
    k4::CommunicationLibrary *m_top = nullptr;
    std::int64_t m_endsBetweenCalls = 0;
};

// The result as the dialogs show it: "OK" and the data, or the failure report's title and the
// library's text for the code; begun with the script's line number when a script made it.
bool PrintResult(const CallFrame &frame, const k4::CallResult &result,
                 k4::CommunicationLibrary &library, std::int64_t scriptLine, const QString &lacking,
                 k4::CallResult &lookup)
{
    const k4::EntryInfo &entry = frame.entry();
    const QString name = (scriptLine > 0 ? QStringLiteral("%1: ").arg(scriptLine) : QString()) +
                         k4::NameText(entry.name);
    QString errorText;
    if (result.returned() && !entry.succeeded(result.code())) {
        const k4::FailureSummary failure = k4::SummarizeFailure(library, result.code());
        lookup = failure.lookup;
        errorText = failure.text;
    }
    Output(ResultText(name, frame, result, errorText).toUtf8(), lacking);
    return result.returned() && entry.succeeded(result.code());
}

} // namespace

int main(int argc, char *argv[])
{
    // First: the host loads the library while k4call starts.
    StartHostForCall(argc, argv);
    std::atexit(EndedDuringCall);
#if !defined(_WIN32) // MinGW's C library has no quick_exit
    std::at_quick_exit(EndedDuringCall);
#endif
#if defined(_WIN32)
    // The same bytes on every platform: lines end in \n, as the --json lines written past the C
    // library do, also where a program reads them; a script's ^Z is a character.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#else
    // A reader that went away is told as output that cannot be written, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    k4::PrepareProcessSignals();
    QCoreApplication application(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print JSON Lines (the trace's format) instead."));
    const QCommandLineOption script(
        QStringLiteral("script"),
        QStringLiteral("Make the calls of <file> (- for standard input), one a line, in one "
                       "process; # begins a comment, and quotes, double or single, keep blanks in "
                       "a value as in a shell. A file is checked whole before its first call, "
                       "standard input line by line."),
        QStringLiteral("file"));
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Make the calls of the trace <file> again and report what differs."),
        QStringLiteral("file"));
    const QCommandLineOption ignore(
        QStringLiteral("ignore"),
        QStringLiteral("Outputs that the replay does not compare: name or entry.name, "
                       "separated by commas."),
        QStringLiteral("names"));
    const k4::LibraryCommandLine start(
        QStringLiteral("k4call"), {},
        QStringLiteral("Load the library from <path> instead of where K4 Test looks for it."));
    const QCommandLineOption &library = start.libraryFile;
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("End the library's process when a call takes longer than <seconds>; the "
                       "call did not complete."),
        QStringLiteral("seconds"));
    const QCommandLineOption interactive(
        QStringLiteral("interactive"),
        QStringLiteral("Read calls at a prompt, one a line, in one process (without a call, the "
                       "default when standard input is a terminal): line editing, a history, "
                       "completion with Tab; help, help ENTRY and quit. A wrong line or a call "
                       "that did not complete is told and the prompt goes on."));
    parser.addOptions({json, script, replay, ignore, library, timeout, interactive});
    parser.addOptions(start.options());
    const SessionCommandLine sessions;
    parser.addOptions(sessions.options());
    const RepeatOptions repeat = AddRepeatOptions(parser);
    const QCommandLineOption libraryInfo = LibraryInfoOption();
    parser.addOption(libraryInfo);
    parser.addPositionalArgument(QStringLiteral("entry"),
                                 QStringLiteral("The entry point, or the beginning of its name."),
                                 QStringLiteral("[ENTRY name=value ...]"));
    k4::ProgramUsage usage;
    usage.name = QStringLiteral("k4call");
    usage.description = QStringLiteral(
        "Makes calls into the controller communication library and prints their results as "
        "K4 Test's dialogs show them: one call, the lines of a script, or the lines typed at a "
        "prompt (k4call without a call at a terminal); replays a call trace and reports what "
        "differs.\n"
        "Exit status: 0 every call succeeded (or the replay agrees), 1 a call failed (or the "
        "replay differs), 2 wrong usage, a bad value, no library, or a trace or output that "
        "cannot be written, 3 a call did not complete (the library's process ended, it wrote "
        "beyond or before what it was offered, or --timeout ran out; a script stops there, the "
        "reason on standard error) or the library's process ended between calls. The prompt goes "
        "on after a wrong line or any call; at its end the status is that of its worst call.\n"
        "Texts of the library are printed with their control characters as \\xNN and their "
        "further lines indented; --json and the trace keep their bytes.");
    usage.wrongUsageStatus = int(ExitStatus::Usage);
    usage.moreHelp = EntryUsage();
    usage.topicHelp = EntryHelp;
    k4::ReadProgramOptions(parser, usage, argc, argv);
    if (const std::optional<int> status = RunSessionCommand(
            parser, sessions,
            {parser.isSet(start.simulator), parser.value(library),
             parser.isSet(timeout) ? TimeoutMs(parser.value(timeout)) : 0, parser.isSet(json)}))
        return *status;
    const QStringList words = parser.positionalArguments();
    const QList<QCommandLineOption> options =
        QList<QCommandLineOption>{json,        script,       replay,       ignore,
                                  library,     timeout,      repeat.every, repeat.count,
                                  repeat.show, repeat.stats, libraryInfo,  interactive} +
        start.options();
    if (const QString mistake = OptionTakenAsValue(parser, options); !mistake.isEmpty())
        Refuse(mistake);
    if (const QString both = ModesThatExclude(
            parser, {script, replay, repeat.stats, libraryInfo, interactive}, !words.isEmpty());
        !both.isEmpty())
        Refuse(both);
    const bool anyMode = !words.isEmpty() || parser.isSet(script) || parser.isSet(replay) ||
                         parser.isSet(libraryInfo) || parser.isSet(repeat.stats);
    // Without any of them, a terminal on standard input is the prompt.
    const bool prompting = parser.isSet(interactive) || (!anyMode && StandardInputIsTerminal());
    if (!anyMode && !prompting)
        Refuse(QStringLiteral("give one call, --script FILE, --replay TRACE, --stats TRACE, "
                              "--library-info or --interactive (--help tells more)"));
    if (const QString wrong = start.wrongValue(parser); !wrong.isEmpty())
        Refuse(wrong);
    if (parser.isSet(ignore) && !parser.isSet(replay))
        Refuse(QStringLiteral("--ignore belongs to --replay"));
    if (parser.isSet(timeout) && parser.isSet(start.inProcess))
        Refuse(QStringLiteral("--timeout needs the library host: a call in process cannot be "
                              "ended"));
    QString error;
    LibraryRequest request{
        parser.value(library),
        parser.isSet(start.simulator),
        parser.isSet(start.inProcess) ? k4::LibraryPlace::InProcess : k4::LibraryPlace::Host,
        parser.isSet(timeout) ? TimeoutMs(parser.value(timeout)) : 0,
        SessionName(parser, sessions, parser.isSet(replay) || parser.isSet(repeat.stats)),
        IdleSeconds(parser, sessions, error)};
    if (!error.isEmpty())
        Refuse(error);
    if (parser.isSet(sessions.session) && parser.isSet(replay))
        Refuse(QStringLiteral("--replay starts a library of its own for each run of the trace; "
                              "it takes no --session"));
    if (parser.isSet(sessions.idle) && request.session.isEmpty())
        Refuse(QStringLiteral("--idle belongs to --session"));
    if (!request.session.isEmpty() && parser.isSet(start.inProcess))
        Refuse(QStringLiteral("--in-process and the session %1 exclude each other: a session's "
                              "library runs in the library host")
                   .arg(request.session));
    const std::optional<QSet<QString>> ignored = IgnoredNames(parser.values(ignore), error);
    if (!ignored)
        Refuse(error);
    const Repetition repeated = TakeRepeatOptions(parser, repeat, !words.isEmpty(), error);
    if (!error.isEmpty())
        Refuse(error);
    if (parser.isSet(repeat.show) && parser.isSet(json))
        Refuse(QStringLiteral("--show belongs to the plain output: with --json every call's lines "
                              "are printed"));
    if (parser.isSet(repeat.stats)) {
        const auto report =
            TraceStatisticsReport(parser.value(repeat.stats), parser.isSet(json), error);
        if (!report)
            Refuse(error);
        Output(*report, QStringLiteral("the statistics"));
        return int(ExitStatus::Succeeded);
    }
    // A call given on the command line is checked before anything is opened.
    std::unique_ptr<CallFrame> single;
    if (!words.isEmpty() && !(single = FrameOf(words, error, kEntriesListed)))
        Refuse(error);

    std::unique_ptr<QFile> traceFile;
    if (parser.isSet(start.trace)) {
        traceFile = k4::OpenTraceFile(parser.value(start.trace), error);
        if (!traceFile)
            Refuse(error);
    }
    if (parser.isSet(libraryInfo)) {
        const Loaded loaded = LoadLibrary(request, nullptr);
        const bool complete = PrintLibraryInfo(loaded.exports, parser.isSet(json), stdout);
        Output({}, QStringLiteral("the library's listing"));
        Exit(int(complete ? ExitStatus::Succeeded : ExitStatus::Failed));
    }
    // With --json the trace's own lines are the output (a replay's report is JSON instead).
    QFile standardOutput;
    Evidence evidence{traceFile.get(), nullptr};
    if (parser.isSet(json) && !parser.isSet(replay)) {
        std::fflush(stdout);
        if (!standardOutput.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered))
            Refuse(QStringLiteral("standard output cannot be written"));
        evidence.printed = &standardOutput;
    }
    // The library is started at the first call (a script or trace that is refused starts none),
    // and for a replay again at each run of the trace.
    const auto startCalled = [&] {
        return std::make_unique<CalledLibrary>(request, evidence);
    };
    const auto startLibrary = [&]() -> std::unique_ptr<k4::CommunicationLibrary> {
        return startCalled();
    };

    if (parser.isSet(replay)) {
        const bool jsonReport = parser.isSet(json);
        const auto report = [jsonReport](const QByteArray &line) {
            // What the report quotes of the trace or the library is escaped; its line end stays.
            const bool ended = line.endsWith('\n');
            const QString text = QString::fromUtf8(ended ? line.chopped(1) : line);
            Output(jsonReport ? line
                              : k4::TerminalText(text, kTextIndent).toUtf8() +
                                    QByteArray(ended ? "\n" : ""),
                   QStringLiteral("the rest of the replay's report"));
        };
        QStringList warnings;
        const ReplayOutcome outcome = Replay(parser.value(replay), startLibrary, *ignored,
                                             parser.isSet(json), report, error, &warnings);
        for (const QString &warning : warnings)
            Print(stderr, QStringLiteral("k4call: %1\n").arg(warning));
        if (outcome == ReplayOutcome::Refused)
            Refuse(error);
        if (outcome == ReplayOutcome::NotCompleted) {
            Tell(error);
            Exit(int(ExitStatus::NotCompleted));
        }
        Exit(int(outcome == ReplayOutcome::Agrees ? ExitStatus::Succeeded : ExitStatus::Failed));
    }

    std::unique_ptr<CalledLibrary> called;
    bool allSucceeded = true;
    const QString scriptName = parser.value(script);
    bool allCompleted = true;
    // The line number that begins a result and names a call that did not complete: a
    // script's; the prompt's lines are numbered in the trace only.
    const auto shownLine = [prompting](std::int64_t lineNumber) {
        return prompting ? 0 : lineNumber;
    };
    const auto endNotCompleted = [&](const k4::CallResult &result, std::int64_t lineNumber) {
        // Named by its script line, as a wrong line of the script is.
        Tell(QStringLiteral("%1%2").arg(
            shownLine(lineNumber) > 0
                ? QStringLiteral("%1, line %2: ").arg(scriptName).arg(lineNumber)
                : QString(),
            k4::CallResultText(result).simplified()));
        // The prompt goes on: the next call starts the library's process again.
        allCompleted = false;
        if (prompting)
            return;
        // The script stops here: what follows relied on this call. The library and the
        // evidence are closed first (in process the library stays: see Exit).
        if (!called->inProcess())
            called.reset();
        Exit(int(ExitStatus::NotCompleted));
    };
    const auto make = [&](CallFrame &frame, std::int64_t lineNumber, const Repetition &repetition) {
        if (!called)
            called = startCalled();
        called->setScriptLine(lineNumber);
        if (repetition.repeated()) {
            std::optional<ShownValues> shown;
            RepeatHooks hooks;
            hooks.inProcess = called->inProcess();
            hooks.endsBetweenCalls = [&called] {
                return called->endsBetweenCalls();
            };
            if (repetition.show != Show::Statistics) {
                shown.emplace(repetition.show, *called, [](const QByteArray &line) {
                    Output(line, QStringLiteral("the result lines that follow"));
                });
                hooks.each = [&shown](const CallFrame &done, const k4::CallResult &result,
                                      const QDateTime &started) {
                    shown->add(done, result, started);
                };
            }
            const RepeatOutcome outcome = Repeat(*called, frame, repetition, hooks);
            Output(RepeatOutcomeText(frame, repetition, outcome, parser.isSet(json),
                                     parser.isSet(json) ? lineNumber : shownLine(lineNumber)),
                   QStringLiteral("the statistics"));
            allSucceeded = allSucceeded && outcome.statistics.failures() == 0;
            allCompleted = allCompleted && outcome.statistics.notCompleted() == 0 &&
                           outcome.statistics.endedBetweenCalls() == 0 &&
                           (!shown || shown->lookupsCompleted());
            // At the prompt, Ctrl+C ends the repetitions only.
            if (outcome.interrupted && !prompting)
                Exit(int(StatusOfCalls(allSucceeded, allCompleted)));
            return;
        }
        const QString name = k4::NameText(frame.entry().name);
        const QString lacking = shownLine(lineNumber) > 0
                                    ? QStringLiteral("the result of %1 on line %2 of %3")
                                          .arg(name)
                                          .arg(lineNumber)
                                          .arg(scriptName)
                                    : QStringLiteral("the result of %1").arg(name);
        const k4::CallResult result = called->call(frame.entry().entry, frame.arguments());
        if (result.state() == k4::CallResult::State::NotCompleted) {
            endNotCompleted(result, lineNumber);
            return;
        }
        k4::CallResult lookup;
        bool succeeded = result.returned() && frame.entry().succeeded(result.code());
        if (evidence.printed) {
            // The failure report's lookup, as the dialogs make it, is among the lines.
            if (!succeeded && result.returned())
                lookup = k4::LookUpErrorText(*called, result.code()).lookup;
        } else {
            succeeded = PrintResult(frame, result, *called, shownLine(lineNumber), lacking, lookup);
        }
        // A lookup that did not complete ended the library's process as the call would have.
        if (lookup.state() == k4::CallResult::State::NotCompleted)
            endNotCompleted(lookup, lineNumber);
        allSucceeded = allSucceeded && succeeded;
    };
    if (single) {
        make(*single, 0, repeated);
    } else if (prompting) {
        // One library for the whole prompt, started before its first line.
        called = startCalled();
        const PromptHooks hooks{make, Output};
        if (!RunPrompt(*OpenPromptInput(), hooks))
            Exit(int(ExitStatus::Usage));
    } else {
        RunScript(scriptName, make);
    }
    // A library's process that ended between calls is a fault of the library, also when the
    // call after it went well with a new one.
    Exit(int(
        StatusOfCalls(allSucceeded, allCompleted && (!called || called->endsBetweenCalls() == 0))));
}
