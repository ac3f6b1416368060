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
    // Texts of failure codes that are known (the watch looked them up).
    void setCodeTexts(const std::map<std::int32_t, QString> *texts) { m_codeTexts = texts; }
    // Replay differences by the call's line in the file; empty to clear.
    void setDifferences(std::map<std::int64_t, QString> differences);
    std::int64_t differingRows() const;

    std::int64_t indexedRows() const { return m_index.rowCount(); }
    // Lines of the file that are no trace lines, passed over.
    std::int64_t passedOver() const { return m_index.passedOver(); }
    // The trace's row behind a table row.
    std::int64_t traceRow(int row) const;
    QByteArray callLine(int row);
    QByteArray resultLine(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows' shown texts, the header first when asked: tab-separated, or as CSV.
    QString rowsText(const std::vector<int> &rows, bool csv, bool withHeader = true);

Q_SIGNALS:
    void filterProgressed();
    void filterFinished();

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
    void testRows(std::vector<std::int64_t> &passing);
    void filterSlice();
    void afterFilterSlice();

    mutable k4::TraceIndex m_index;
    Filter m_filter;
    std::vector<std::int64_t> m_passing; // only while a filter is set
    std::int64_t m_filterAt = 0;         // the next row to test
    bool m_filterStopped = false;
    QTimer m_filterSlices;
    std::map<std::int64_t, QString> m_differences;
    const std::map<std::int32_t, QString> *m_codeTexts = nullptr;
    mutable Shown m_last;
};
