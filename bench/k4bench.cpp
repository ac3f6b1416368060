// Measures K4 Test against what Qt alone costs for the same work, side by side in one run, and
// prints the figures: start-up, two presses, the growth of the diagnostic list, peak memory.
//   k4bench [--json] [--quick]
// --quick runs each figure once (to keep the benchmark working in CI); it never fails on a
// figure, only when something breaks.
#include "Figures.h"
#include "Presses.h"
#include "Processes.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Options {
    bool json = false;
    bool quick = false;
};

Options Parse(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            options.json = true;
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            options.quick = true;
        } else {
            std::fprintf(stderr, "usage: %s [--json] [--quick]\n", argv[0]);
            std::exit(2);
        }
    }
    return options;
}

// Runs ours and the floor as whole processes, alternately and each first in turn.
void AlternatingProcesses(int pairs, int warmUps, const std::string &ours,
                          const std::vector<std::string> &oursArguments, const std::string &floor,
                          std::vector<ProcessRun> &oursRuns, std::vector<ProcessRun> &floorRuns)
{
    for (int i = 0; i < warmUps; ++i) {
        RunProcess(ours, oursArguments);
        RunProcess(floor, {});
    }
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            oursRuns.push_back(RunProcess(ours, oursArguments));
            floorRuns.push_back(RunProcess(floor, {}));
        } else {
            floorRuns.push_back(RunProcess(floor, {}));
            oursRuns.push_back(RunProcess(ours, oursArguments));
        }
    }
}

template <typename Field> double MedianOf(const std::vector<ProcessRun> &runs, Field field)
{
    std::vector<double> values;
    for (const ProcessRun &run : runs)
        values.push_back(run.*field);
    return Median(values);
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = Parse(argc, argv);
    const std::string folder = ExecutableFolder();
    const std::string subject = folder + "/k4bench_startup";
    const std::string bare = folder + "/k4bench_startup_floor";
    std::vector<Figure> figures;
    std::vector<std::string> notes;

    // The whole processes first, while this one is still small and holds no window.
    {
        std::vector<ProcessRun> ours, floor;
        AlternatingProcesses(options.quick ? 1 : 31, options.quick ? 0 : 3, subject, {}, bare, ours,
                             floor);
        figures.push_back({"startup", "k4test start to main window shown (process)",
                           MedianOf(ours, &ProcessRun::milliseconds),
                           MedianOf(floor, &ProcessRun::milliseconds), "ms", Figure::Judged::Ratio,
                           1.15});
    }
    {
        std::vector<ProcessRun> ours, floor;
        AlternatingProcesses(options.quick ? 1 : 5, 0, subject, {"--open-every-dialog"}, bare, ours,
                             floor);
        figures.push_back({"memory", "peak resident memory, every dialog opened once",
                           MedianOf(ours, &ProcessRun::peakMegabytes),
                           MedianOf(floor, &ProcessRun::peakMegabytes), "MB",
                           Figure::Judged::Excess, 10});
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    PressRuns runs;
    runs.pairs = options.quick ? 1 : 201;
    runs.warmUps = options.quick ? 0 : 10;
    runs.growthRounds = options.quick ? 1 : 7;
    std::vector<Figure> presses = MeasurePresses(folder, runs, notes);
    figures.insert(figures.begin() + 1, presses.begin(), presses.end());

    if (options.json) {
        PrintJson(figures);
    } else {
        PrintTable(figures);
        for (const std::string &note : notes)
            std::printf("%s\n", note.c_str());
    }
    return 0;
}
