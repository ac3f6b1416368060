#pragma once

#include "DisplayFilter.h"
#include "TraceIndex.h"

#include <QAbstractTableModel>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The calls of a trace file as a table: sequence, time, entry point, inputs, code with its
// text, duration, and what a replay found. It holds the file's index and no calls: a row is
// read from the file when it is shown (the last one read is kept). A filter keeps a list of
// the rows that pass it, found in slices from the event loop so that the window goes on; the
// rows found so far are shown meanwhile.
class CallTable final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Sequence, Time, EntryPoint, Inputs, Code, Duration, Replayed, kColumns };

    struct Filter {
        QString entry;           // empty: every entry point
        bool failedOnly = false; // failed or not completed
        QString text;            // in a cell as the row shows it, any case
        std::optional<k4::DisplayFilter> display;
        bool any() const { return !entry.isEmpty() || failedOnly || !text.isEmpty() || display; }
    };

    explicit CallTable(QObject *parent = nullptr);

    // Shows the trace file; false, with `error`, when it cannot be read, is no regular file or
    // begins with a line that is no trace line.
    bool open(const QString &path, QString &error);
    void close();
    QString path() const { return m_index.path(); }
    // Takes the lines added to the file since (following it); the rows added.
    std::int64_t follow();

    // Replaces the filter, also one still being applied.
    void setFilter(const Filter &filter);
    // Whether rows are still being tested against the filter, and how far that is.
    bool filtering() const;
    std::int64_t filteredRows() const { return m_filterAt; }
    // Tests no more rows: those found so far stay, rows that another program appends are not
    // tested either, until the next filter.
    void stopFilter();
    // Orders the rows by a column (seq, time, entry point, code, duration, replay; not the
    // inputs), in slices from the event loop: a key of 8 bytes per call is read first, then the
    // rows' numbers are sorted by it. The rows stay in their order meanwhile; a filter being
    // applied finishes first. A column below 0: the trace's order. False for the inputs.
    bool sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sort.column; }
    Qt::SortOrder sortOrder() const { return m_sort.order; }
    bool sorting() const { return m_sort.phase != Sort::Phase::Idle; }
    // How far the sort is, in percent.
    int sortPercent() const;
    // Leaves the rows in the order they have.
    void stopSort();
    // Texts of failure codes that are known (the watch looked them up).
    void setCodeTexts(const std::map<std::int32_t, QString> *texts) { m_codeTexts = texts; }
    // Replay differences by the call's line in the file; empty to clear.
    void setDifferences(std::map<std::int64_t, QString> differences);
    std::int64_t differingRows() const;

    std::int64_t indexedRows() const { return m_index.rowCount(); }
    // The file's last line when it lacks its end (k4::TraceIndex::cutLine); 0: none.
    std::int64_t cutLine() const { return m_index.cutLine(); }
    // Lines of the file that are no trace lines, passed over.
    std::int64_t passedOver() const { return m_index.passedOver(); }
    // The trace's row behind a table row.
    std::int64_t traceRow(int row) const;
    QByteArray callLine(int row);
    QByteArray resultLine(int row);
    // A row of the trace by its number there, whatever the filter shows.
    QByteArray traceCallLine(std::int64_t traceRow) { return m_index.callText(traceRow); }
    QByteArray traceResultLine(std::int64_t traceRow);
    std::int64_t traceLineNumber(std::int64_t traceRow) const
    {
        return m_index.lineNumber(traceRow);
    }
    // The line by which a replay names the row's call: its result's, else its call's.
    std::int64_t replayLine(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows' shown texts as the copy holds them, the header first when asked: tab-separated,
    // each field quoted by the export's rule where it holds a tab, a quote or a line end.
    QString rowsText(const std::vector<int> &rows, bool withHeader = true);

Q_SIGNALS:
    void filterProgressed();
    void filterFinished();
    void sortProgressed();
    void sortFinished();

private:
    struct Shown {
        std::int64_t row = -1;
        QString cells[kColumns];
        bool failed = false;
    };
    const Shown &shown(std::int64_t row) const;
    bool passes(std::int64_t row);
    // Within a reset of the model: the filter applied afresh, its first slice at once.
    void startFilter();
    void testRows(std::vector<std::uint32_t> &passing);
    void filterSlice();
    void afterFilterSlice();
    // Whether the table's rows are a list (filtered or sorted) rather than the trace's rows.
    bool listed() const { return m_filter.any() || m_sort.shownColumn >= 0; }
    void startSort();
    void sortSlice();
    std::int64_t sortKey(std::int64_t row);

    mutable k4::TraceIndex m_index;
    Filter m_filter;
    // The trace's rows that the table shows, in its order, while it is filtered or sorted: 4
    // bytes a row (a trace of 4 G calls is beyond any viewer's table).
    std::vector<std::uint32_t> m_rows;
    struct Sort {
        enum class Phase { Idle, Keys, Chunks, Merge } phase = Phase::Idle;
        int column = -1;      // asked for
        int shownColumn = -1; // the order of the rows shown
        Qt::SortOrder order = Qt::AscendingOrder;
        bool pending = false;           // to start when the filter has finished
        std::vector<std::int64_t> keys; // by trace row, for keysColumn
        int keysColumn = -1;
        std::vector<std::uint32_t> rows; // being sorted
        std::vector<std::uint32_t> other;
        std::size_t at = 0;    // the next key, chunk or pair
        std::size_t width = 0; // of the runs being merged
        std::int64_t end = 0;  // the trace's rows when it began: later ones come after
    };
    Sort m_sort;
    QTimer m_sortSlices;
    std::int64_t m_filterAt = 0; // the next row to test
    bool m_filterStopped = false;
    QTimer m_filterSlices;
    std::map<std::int64_t, QString> m_differences;
    const std::map<std::int32_t, QString> *m_codeTexts = nullptr;
    mutable Shown m_last;
};
