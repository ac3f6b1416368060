/*
 * Measures the monitor by running k4bench_monitor as a child process for each sample. A child
 * leaves its figure in a file of a temporary folder, which FigureIn reads and removes; peak memory
 * comes from RunProcess instead. The trace is written once and shared by the filter, sort, open
 * and memory measurements, so it has to exist before them. Medians of the samples become the
 * figures returned.
 */
#include "MonitorFigures.h"

#include "Processes.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The flag stays false when the file is missing, empty or holds no number, and each of these ends
// the benchmark.
double FigureIn(const QString &path)
{
    QFile in(path);
    bool read = false;
    const double value = in.open(QIODevice::ReadOnly) ? in.readAll().toDouble(&read) : 0;
    if (!read)
        Fail("no figure in " + path.toStdString());
    // All runs share this one path: without the removal, a child that wrote nothing would pass off
    // the previous run's figure as its own.
    QFile::remove(path);
    return value;
}

} // namespace

std::vector<Figure> MeasureMonitor(const std::string &folder, bool quick, MonitorWanted wanted)
{
    const bool open = wanted.open, memory = wanted.memory, watch = wanted.watch;
    const std::string program = folder + "/k4bench_monitor";
    QTemporaryDir temporary;
    if (!temporary.isValid())
        Fail("no temporary folder");
    const std::string trace = temporary.filePath(QStringLiteral("million.jsonl")).toStdString();
    const QString figure = temporary.filePath(QStringLiteral("figure"));
    const std::string out = figure.toStdString();
    std::vector<Figure> figures;
    // The watch alone needs no trace, so it is spared the writing of a million calls.
    if (open || memory || wanted.filter || wanted.sort)
        RunProcess(program, {"write", trace, "1000000"});
    if (wanted.filter) {
        std::vector<double> filtered, parsed;
        Alternate(
            quick ? 1 : 5,
            [&] {
                RunProcess(program, {"filter", trace, out});
                filtered.push_back(FigureIn(figure));
            },
            [&] {
                RunProcess(program, {"floor", trace, out});
                parsed.push_back(FigureIn(figure));
            });
        // Met when filtering takes at most half the time of the parse: 400 ms against 1000 ms is a
        // ratio of 0.4.
        figures.push_back({"monitor_filter",
                           "display filter entry == db_read_ex6 && durationMicros > 100 over it",
                           Median(filtered), Median(parsed), "ms", Figure::Judged::Ratio, 0.5});
    }
    if (wanted.sort) {
        std::vector<double> peaks;
        for (int run = 0; run < (quick ? 1 : 3); ++run) {
            peaks.push_back(RunProcess(program, {"sort", trace, out}).peakMegabytes);
            // The time is dropped, as the peak memory is what counts here; the call still checks
            // that the child wrote its figure and clears the file.
            FigureIn(figure);
        }
        // With a floor of 0 the excess is the peak itself, so 150 MB is an absolute limit.
        figures.push_back({"monitor_sort", "peak memory, that trace sorted by duration (absolute)",
                           Median(peaks), 0, "MB", Figure::Judged::Excess, 150});
    }
    if (open || memory) {
        std::vector<double> opened, parsed, peaks;
        Alternate(
            quick ? 1 : 5,
            [&] {
                // One run serves two figures: its peak memory and, from the file, its opening
                // time.
                peaks.push_back(RunProcess(program, {"open", trace, out}).peakMegabytes);
                opened.push_back(FigureIn(figure));
            },
            [&] {
                RunProcess(program, {"floor", trace, out});
                parsed.push_back(FigureIn(figure));
            });
        if (open)
            figures.push_back({"monitor_open", "1,000,000-call trace to first screen and row count",
                               Median(opened), Median(parsed), "ms", Figure::Judged::Ratio, 0.5});
        if (memory)
            figures.push_back({"monitor_memory",
                               "peak memory, that trace open, statistics done (absolute)",
                               Median(peaks), 0, "MB", Figure::Judged::Excess, 150});
    }
    if (watch) {
        std::vector<double> watched, bare;
        Alternate(
            quick ? 1 : 3,
            [&] {
                RunProcess(program, {"watch", out});
                watched.push_back(FigureIn(figure));
            },
            [&] {
                RunProcess(program, {"calls", out});
                bare.push_back(FigureIn(figure));
            });
        // The excess is in percentage points of one core: 3.2 % watched against 1.0 % bare counts
        // as 2.2, within the 5 allowed.
        figures.push_back({"watch_tick", "20 watch rows at 100 ms, % of one core", Median(watched),
                           Median(bare), "%", Figure::Judged::Excess, 5});
    }
    return figures;
}
