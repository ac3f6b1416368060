// Measures K4 Test against what Qt alone costs for the same work, side by side in one run, and
// prints the figures: start-up, two presses, the growth of the diagnostic list, peak memory, a
// press under the call trace, a press and one small call through the library host, one k4call
// call, the memory of a long replay.
//   k4bench [--json] [--quick] [--only NAME]
// --quick runs each figure once (to keep the benchmark working in CI); --only runs one figure
// (to profile it, or to measure it again after a change). It never fails on a figure, only
// when something breaks.
#include "Figures.h"
#include "MonitorFigures.h"
#include "Presses.h"
#include "Processes.h"
#include "ReplayMemory.h"
#include "RoundTrip.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace {

// What the command line asked for. An empty name makes wants() true for each figure; otherwise
// just the one named is run.
struct Options {
    bool json = false;
    bool quick = false;
    std::string only; // empty: every figure
    bool wants(const char *name) const { return only.empty() || only == name; }
};

// The names that --only accepts and that the usage text lists. A new figure has to be added here
// and asked for in main under the same spelling; otherwise --only refuses it.
constexpr const char *kFigures[] = {
    "startup",        "startup_host",   "press_db_read", "press_diag_buf", "growth_diag_buf",
    "memory",         "press_traced",   "press_host",    "host_call",      "k4call",
    "k4call_host",    "k4call_session", "replay_memory", "monitor_open",   "monitor_memory",
    "monitor_filter", "monitor_sort",   "watch_tick"};

[[noreturn]] void Usage(const char *program)
{
    // The text goes to the error stream, which keeps it out of output that a caller reads as JSON.
    std::fprintf(stderr, "usage: %s [--json] [--quick] [--only NAME]\nfigures:", program);
    for (const char *name : kFigures)
        std::fprintf(stderr, " %s", name);
    std::fprintf(stderr, "\n");
    std::exit(2);
}

Options Parse(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        // As a string_view the argument is compared by its text; two char pointers would be
        // compared by address.
        const std::string_view argument = argv[i];
        if (argument == "--json") {
            options.json = true;
        } else if (argument == "--quick") {
            options.quick = true;
        } else if (argument == "--only" && i + 1 < argc &&
                   std::find(std::begin(kFigures), std::end(kFigures),
                             std::string_view(argv[i + 1])) != std::end(kFigures)) {
            // The name is consumed here, so the loop does not take it for an option. In "--only
            // startup --quick", i goes from 1 to 2 here and the loop goes on with 3. A missing or
            // unknown name fails the condition above and ends in Usage.
            options.only = argv[++i];
        } else {
            Usage(argv[0]);
        }
    }
    return options;
}

// Runs ours and the floor as whole processes, alternately and each first in turn.
void AlternatingProcesses(int pairs, int warmUps, const std::string &ours,
                          const std::vector<std::string> &oursArguments, const std::string &floor,
                          const std::vector<std::string> &floorArguments,
                          std::vector<ProcessRun> &oursRuns, std::vector<ProcessRun> &floorRuns)
{
    // The results of these runs are dropped. They bring the programs and their libraries into the
    // system's file cache, so that the first measured pair is not slower than the rest.
    for (int i = 0; i < warmUps; ++i) {
        RunProcess(ours, oursArguments);
        RunProcess(floor, floorArguments);
    }
    // The runs are added to the caller's vectors, which should come in empty.
    Alternate(
        pairs, [&] { oursRuns.push_back(RunProcess(ours, oursArguments)); },
        [&] { floorRuns.push_back(RunProcess(floor, floorArguments)); });
}

// The field is a pointer to a member, so the same code gives the median of the times and of the
// memory peaks.
template <typename Field> double MedianOf(const std::vector<ProcessRun> &runs, Field field)
{
    std::vector<double> values;
    for (const ProcessRun &run : runs)
        values.push_back(run.*field);
    return Median(values);
}

} // namespace

// The order of the blocks counts. Figures taken from whole processes come first; a QApplication is
// created in this process only afterwards, and only if a press or host_call is wanted. The table
// or JSON is printed once at the end, so a benchmark that breaks midway prints no figures.
int main(int argc, char *argv[])
{
    const Options options = Parse(argc, argv);
    const std::string folder = ExecutableFolder();
    const std::string subject = folder + "/k4bench_startup";
    const std::string bare = folder + "/k4bench_startup_floor";
    std::vector<Figure> figures;
    std::vector<std::string> notes;
    // k4call's sessions live in a runtime folder of the benchmark's own, gone with it.
    const QTemporaryDir runtime;
    if (!runtime.isValid())
        Fail("cannot make a runtime folder");
    // A child receives its environment when it starts, so this has to be set before the first run.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    // The whole processes first, while this one is still small and holds no window.
    if (options.wants("startup")) {
        // A full run takes 31 pairs after 3 warm-ups, and an odd number of values has one in the
        // middle. The quick run takes a single pair and no warm-up.
        std::vector<ProcessRun> ours, floor;
        AlternatingProcesses(options.quick ? 1 : 31, options.quick ? 0 : 3, subject, {}, bare, {},
                             ours, floor);
        figures.push_back({"startup", "k4test start to main window shown (process)",
                           MedianOf(ours, &ProcessRun::milliseconds),
                           MedianOf(floor, &ProcessRun::milliseconds), "ms", Figure::Judged::Ratio,
                           1.05});
    }
    if (options.wants("startup_host")) {
        std::vector<ProcessRun> ours, floor;
        // Both sides run the same program and differ only in the flag, so the two medians differ
        // by what the host costs.
        AlternatingProcesses(options.quick ? 1 : 31, options.quick ? 0 : 3, subject, {}, subject,
                             {"--in-process"}, ours, floor);
        figures.push_back({"startup_host", "k4test start, host against in process (process)",
                           MedianOf(ours, &ProcessRun::milliseconds),
                           MedianOf(floor, &ProcessRun::milliseconds), "ms", Figure::Judged::Ratio,
                           1.02});
    }
    if (options.wants("memory")) {
        std::vector<ProcessRun> ours, floor;
        // Only the peaks of these runs are used, not their times. The floor opens no dialogs, so
        // theirs count fully as ours.
        AlternatingProcesses(options.quick ? 1 : 5, 0, subject, {"--open-every-dialog"}, bare, {},
                             ours, floor);
        figures.push_back({"memory", "peak resident memory, every dialog opened once",
                           MedianOf(ours, &ProcessRun::peakMegabytes),
                           MedianOf(floor, &ProcessRun::peakMegabytes), "MB",
                           Figure::Judged::Excess, 10});
    }

    if (options.wants("k4call")) {
        std::vector<ProcessRun> ours, floor;
        const std::string library = K4_SIMULATOR_PATH;
        // Both programs load the same simulator, so the library's own work falls on both sides.
        AlternatingProcesses(options.quick ? 1 : 31, options.quick ? 0 : 3, folder + "/k4call",
                             {"--library", library, "LoadConnection_ex6", "connectionNumber=1"},
                             folder + "/k4bench_call_floor", {library}, ours, floor);
        figures.push_back({"k4call", "one k4call call (process), against a bare Qt Core caller",
                           MedianOf(ours, &ProcessRun::milliseconds),
                           MedianOf(floor, &ProcessRun::milliseconds), "ms", Figure::Judged::Ratio,
                           1.1});
    }

    if (options.wants("k4call_host")) {
        // The floor: the same call in process plus the start of a second process that does
        // nothing, each in turn first, all three in one run.
        const std::string library = K4_SIMULATOR_PATH;
        const std::string k4call = folder + "/k4call";
        const std::vector<std::string> call{"--library", library, "LoadConnection_ex6",
                                            "connectionNumber=1"};
        std::vector<std::string> inProcessCall{"--in-process"};
        // The in-process call is the same argument list with the flag put in front, which keeps
        // the two calls from drifting apart.
        inProcessCall.insert(inProcessCall.end(), call.begin(), call.end());
        const std::string nothing = folder + "/k4bench_nothing";
        std::vector<double> ours, inProcess, bare;
        // Alternate takes two sides and here there are three, so the rotation is done by hand
        // below. Each function adds its time to its own vector, in warm-ups too.
        const std::function<void()> runs[] = {
            [&] { ours.push_back(RunProcess(k4call, call).milliseconds); },
            [&] { inProcess.push_back(RunProcess(k4call, inProcessCall).milliseconds); },
            [&] {
                bare.push_back(RunProcess(nothing, {}).milliseconds);
            }};
        const int rounds = options.quick ? 1 : 31;
        for (int i = 0; i < (options.quick ? 0 : 3); ++i) {
            for (const auto &run : runs)
                run();
        }
        for (int i = 0; i < rounds; ++i) {
            // The starting point moves by one each round: 0 1 2, then 1 2 0, then 2 0 1. Over 31
            // rounds the first function leads 11 times and the others 10 times each, so none gains
            // from its place.
            for (int j = 0; j < 3; ++j)
                runs[(i + j) % 3]();
        }
        // Drops the warm-up times, which lie in front. In a full run each vector holds 3 + 31 = 34
        // values and the first 3 go; in the quick run it holds 1 and nothing is erased.
        ours.erase(ours.begin(), ours.end() - rounds);
        inProcess.erase(inProcess.begin(), inProcess.end() - rounds);
        bare.erase(bare.begin(), bare.end() - rounds);
        // The floor is the sum of two medians, not the median of sums, as the two programs are
        // timed separately.
        figures.push_back({"k4call_host", "one k4call call, host against in process + a bare start",
                           Median(ours), Median(inProcess) + Median(bare), "ms",
                           Figure::Judged::Excess, 0.2});
        char note[160];
        // The note shows the two parts of the floor, which the figure holds only as a sum.
        // snprintf cuts a text that is too long for the buffer and still ends it with a zero.
        std::snprintf(note, sizeof note,
                      "k4call_host: its floor is %.3f ms in process + %.3f ms for a program that "
                      "does nothing",
                      Median(inProcess), Median(bare));
        notes.push_back(note);
    }

    if (options.wants("k4call_session")) {
        // A session of the benchmark's own, which holds the connection that the call reads
        // through.
        const std::string library = K4_SIMULATOR_PATH;
        const std::string k4call = folder + "/k4call";
        const std::string session = "k4bench";
        // This has to run before the timed calls: it opens connection 1 in the session, and those
        // calls name only the session, neither a library nor a connection.
        RunProcess(k4call, {"--library", library, "--session", session, "LoadConnection_ex6",
                            "connectionNumber=1"});
        std::vector<ProcessRun> ours, floor;
        AlternatingProcesses(options.quick ? 1 : 31, options.quick ? 0 : 3, k4call,
                             {"--session", session, "as_zustand_ex6"},
                             folder + "/k4bench_call_floor", {library, "as_zustand_ex6"}, ours,
                             floor);
        // The session is ended after the last timed call and before main returns, when its runtime
        // folder is removed.
        RunProcess(k4call, {"--session", session, "--end"});
        figures.push_back({"k4call_session",
                           "one k4call call into a running session (process), against a bare Qt "
                           "Core caller in process",
                           MedianOf(ours, &ProcessRun::milliseconds),
                           MedianOf(floor, &ProcessRun::milliseconds), "ms", Figure::Judged::Ratio,
                           1.1});
    }

    // A million calls as the figure asks; in the quick run a tenth, which keeps it working.
    if (options.wants("replay_memory"))
        figures.push_back(MeasureReplayMemory(folder, options.quick ? 100'000 : 1'000'000));

    // The values are given by position, so their order has to follow the fields of the struct.
    const MonitorWanted monitorWanted{options.wants("monitor_open"),
                                      options.wants("monitor_memory"),
                                      options.wants("monitor_filter"),
                                      options.wants("monitor_sort"), options.wants("watch_tick")};
    if (monitorWanted.open || monitorWanted.memory || monitorWanted.filter || monitorWanted.sort ||
        monitorWanted.watch) {
        const std::vector<Figure> monitor = MeasureMonitor(folder, options.quick, monitorWanted);
        figures.insert(figures.end(), monitor.begin(), monitor.end());
    }

    if (options.wants("press_db_read") || options.wants("press_diag_buf") ||
        options.wants("growth_diag_buf") || options.wants("press_traced") ||
        options.wants("press_host") || options.wants("host_call")) {
        // Qt reads this when the QApplication is constructed, so setting it later would have no
        // effect. Set earlier, it would also pass to the child processes measured above and change
        // what they show.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        PressRuns runs;
        runs.dbRead = options.wants("press_db_read");
        runs.diagBuf = options.wants("press_diag_buf");
        runs.growth = options.wants("growth_diag_buf");
        runs.traced = options.wants("press_traced");
        runs.host = options.wants("press_host");
        // A press is much shorter than a process start, so far more pairs are affordable: 201
        // after 10 warm-ups.
        runs.pairs = options.quick ? 1 : 201;
        runs.warmUps = options.quick ? 0 : 10;
        runs.growthRounds = options.quick ? 1 : 7;
        const std::vector<Figure> presses = MeasurePresses(folder, runs, notes);
        // The presses are placed right behind start-up, which is the first entry whenever it is
        // wanted. With --only press_db_read the list is still empty and the offset is 0.
        figures.insert(figures.begin() + (options.wants("startup") ? 1 : 0), presses.begin(),
                       presses.end());
        if (options.wants("host_call")) {
            // The host's small call is listed right behind the press through the host, or last if
            // that press was not measured. HostCall does not touch the list, so the position found
            // here stays valid while it runs.
            const auto after = std::find_if(figures.begin(), figures.end(),
                                            [](const Figure &f) { return f.name == "press_host"; });
            figures.insert(after == figures.end() ? figures.end() : after + 1,
                           HostCall(folder, options.quick ? 1 : 1001, options.quick ? 0 : 100));
        }
    }

    if (options.json) {
        PrintJson(figures);
    } else {
        PrintTable(figures);
        // The notes appear only under the table; the JSON output carries the figures alone.
        for (const std::string &note : notes)
            std::printf("%s\n", note.c_str());
    }
    return 0;
}
