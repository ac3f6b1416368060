#pragma once

#include "CallStatistics.h"
#include "EntryPoints.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace k4 {

// The statistics of a trace per run and per entry point, read line by line (k4call --stats,
// the monitor's statistics). A run begins at a "run" line, or where the sequence numbers begin
// again at 1; lines of other kinds than calls, results and runs are passed over, and lines that
// are no trace lines at all are counted.
class TraceStatistics {
public:
    struct Run {
        int number = 1;
        std::int64_t firstLine = 1;
        std::array<CallStatistics, k4::kEntryCount> entries{};
        CallStatistics all;
    };

    // A call whose result line has been read.
    struct Finished {
        const k4::EntryInfo *entry = nullptr;
        std::optional<std::int64_t> durationMicros;
        bool failed = false;
    };

    // Takes the next line of the trace (its end may be included). The last line of a trace,
    // when it has no end, is `lastWithoutEnd`: one cut short (k4::IsCutShort) is then told,
    // not counted as a line that is no trace line.
    std::optional<Finished> addLine(QByteArrayView line, bool lastWithoutEnd = false);
    // The line at which the reading ended before the trace's end, and why.
    void stopAt(std::int64_t lineNumber, const QString &why);
    std::int64_t lines() const { return m_lines; }
    // The call still waiting for its result at the end counts as one that did not complete.
    void finish();

    const std::vector<Run> &runs() const { return m_runs; }
    std::int64_t skippedLines() const { return m_skipped; }
    std::int64_t firstSkippedLine() const { return m_firstSkipped; }
    // The last line, cut short; 0: none.
    std::int64_t cutLine() const { return m_cutLine; }
    // The line that ended the reading early; 0: none.
    std::int64_t stoppedLine() const { return m_stoppedLine; }
    // What the figures say of the trace apart from its calls: a line cut short, a reading that
    // ended early. Empty when there is nothing to say.
    QString notes() const;

    // For a reader: a heading per run, then one line per entry point that was called.
    QString text() const;
    // One object per run: {"run":1,"line":1,"entries":{"db_read_ex6":{...},...}}; then one for
    // the lines skipped, for a line cut short, for a reading that ended early, when there are.
    std::vector<QJsonObject> json() const;

private:
    Run &current(std::int64_t lineNumber);
    void closePending();

    std::vector<Run> m_runs;
    bool m_runLineOpen = false; // a "run" line began the current run and no call came yet
    const k4::EntryInfo *m_pending = nullptr;
    const k4::EntryInfo *m_lastCalled = nullptr; // of the run's last call line
    std::int64_t m_pendingSequence = 0;
    std::int64_t m_lastSequence = 0;
    std::int64_t m_lines = 0;
    std::int64_t m_skipped = 0;
    std::int64_t m_firstSkipped = 0;
    std::int64_t m_cutLine = 0;
    std::int64_t m_stoppedLine = 0;
    QString m_stoppedWhy;
};

// Reads the device from where it stands into `statistics`, line by line, to its end (a pipe too:
// once, holding a line at a time); or, with `wholeLinesOnly` (a trace still being written), up
// to its last whole line. `progress` is told the bytes read now and then, `cancel` stops it
// early, `each` hears of every finished call. The bytes read (up to the end of the last whole
// line with `wholeLinesOnly`), or nothing when stopped. A line longer than k4::kMostLineBytes,
// or a device that fails, ends the reading there (TraceStatistics::stopAt).
std::optional<std::int64_t>
ReadTraceStatistics(QIODevice &in, TraceStatistics &statistics, bool wholeLinesOnly = false,
                    const std::function<void(std::int64_t)> &progress = {},
                    const std::atomic<bool> *cancel = nullptr,
                    const std::function<void(const TraceStatistics::Finished &)> &each = {});

} // namespace k4
