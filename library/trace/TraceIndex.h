#pragma once

#include "TraceLines.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace k4 {

// Where each call of a trace file lies: the offsets of its call line and of its result line,
// and the call line's number, and nothing else, so that a viewer of a million calls holds a few
// bytes per call and reads a row when it shows it. Indexing finds lines by their end and tells
// calls from results by the fixed start that the trace writes ({"seq":N,"event":"call"...);
// other kinds of lines (such as "run") are passed over. A file that grows is indexed on from
// where the last whole line ended, as `tail -f` follows it.
class TraceIndex {
public:
    TraceIndex() = default;
    TraceIndex(const TraceIndex &) = delete;
    TraceIndex &operator=(const TraceIndex &) = delete;

    // Opens the file and indexes what it holds. False, with `error` naming the file, when it
    // cannot be read, or cannot be read again at an offset as the index needs: a pipe, a FIFO,
    // a device, or a file whose size the system does not know (one under /proc).
    bool open(const QString &path, QString &error);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

    // Indexes the whole lines added since; a file that became shorter is indexed anew. The rows
    // added (or all rows, after a new start); `restarted` tells which.
    std::int64_t update(bool *restarted = nullptr);

    std::int64_t rowCount() const { return std::int64_t(m_calls.size()); }
    std::int64_t indexedBytes() const { return m_indexed; }
    // The number of the last line when the file ends without its end (cut short, as by a writer
    // that was killed, or still being written); 0 when the file ends with a whole line.
    std::int64_t cutLine() const { return m_cut ? m_lineCount + 1 : 0; }
    // The call line's number in the file, from 1.
    std::int64_t lineNumber(std::int64_t row) const { return m_lineNumbers[std::size_t(row)]; }
    bool hasResult(std::int64_t row) const { return m_results[std::size_t(row)] >= 0; }
    // The run the row belongs to, from 1: a run begins at a "run" line, or where the sequence
    // numbers begin again, as the statistics count them.
    int runOf(std::int64_t row) const;
    // Lines that are no line of a trace (neither call, result, run nor restart) passed over.
    std::int64_t passedOver() const { return m_passedOver; }

    // The row's lines as the file holds them (without their end), and read. A row whose result
    // has not been written has none.
    QByteArray callText(std::int64_t row);
    QByteArray resultText(std::int64_t row);
    std::optional<k4::TraceLine> call(std::int64_t row);
    std::optional<k4::TraceLine> result(std::int64_t row);

private:
    QByteArray lineAt(std::int64_t offset);
    void take(const char *line, qsizetype length, std::int64_t offset);

    QFile m_file;
    std::int64_t m_indexed = 0;   // bytes up to the end of the last whole line
    std::int64_t m_lineCount = 0; // lines up to there
    bool m_cut = false;           // bytes after them, without a line end
    std::vector<std::int64_t> m_calls;
    std::vector<std::int64_t> m_results; // -1: none (yet)
    std::vector<std::int64_t> m_lineNumbers;
    std::int64_t m_lastSequence = -1;      // of the last call line, for pairing its result
    std::vector<std::int64_t> m_runStarts; // the first row of each run
    bool m_runLineOpen = false;            // a run line with no call after it yet
    std::int64_t m_passedOver = 0;
    // The last two lines read (a call's and its result's), by their offsets.
    std::array<std::pair<std::int64_t, QByteArray>, 2> m_read{{{-1, {}}, {-1, {}}}};
    int m_nextRead = 0;
};

} // namespace k4
