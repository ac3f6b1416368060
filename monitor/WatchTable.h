#pragma once

#include "CallStatistics.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CallFrame;
namespace k4 {
class CommunicationLibrary;
class ResultReporting;
} // namespace k4

// The watch: rows of reads, each made again at its own interval from start to start, with the
// value as the dialogs show it and in hex, the last code and its text, the counts and the
// durations. A value that changed is highlighted for a moment. A call that did not complete, or
// an entry point that the library lacks, stops the watch after the one box that says so.
class WatchTable final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Call, Interval, Value, Hex, Code, Calls, Failures, Last, Median, kColumns };

    // How long a changed value stays highlighted.
    static constexpr int kHighlightMillis = 1500;

    WatchTable(k4::CommunicationLibrary &library, k4::ResultReporting &results,
               QObject *parent = nullptr);
    ~WatchTable() override;

    // Adds a row: the call's words as k4call takes them ("db_read_ex6 blockNumber=1 amount=4"),
    // one of the reading entry points. False, with `error`, for anything else.
    bool addRow(const QString &call, int intervalMillis, QString &error);
    void removeRow(int row);
    void clear();

    void start();
    void stop();
    bool running() const { return m_running; }

    // {"rows":[{"call":"...","intervalMillis":500},...]}
    QJsonDocument saved() const;
    bool load(const QJsonDocument &document, QString &error);

    // What a row read, as numbers over time, for its trend: at each call that succeeded, the
    // numbers of its value as the row shows them (the first kTrendValues), for its last
    // kTrendSamples calls, on the watch's clock.
    struct TrendSample {
        std::int64_t millis = 0;
        std::vector<double> values;
    };
    static constexpr std::size_t kTrendSamples = 600;
    static constexpr std::size_t kTrendValues = 8;
    const std::deque<TrendSample> &trend(int row) const;
    std::int64_t clockMillis() const { return m_clock.elapsed(); }

    // The failure texts the watch looked up, by code.
    const std::map<std::int32_t, QString> &codeTexts() const { return m_codeTexts; }
    const k4::CallStatistics &statistics(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void runningChanged(bool running);
    // After every round of calls.
    void called();

private:
    struct Row;

    void tick();
    void schedule();
    // False when the watch must stop.
    bool callRow(Row &row, std::int64_t now);

    k4::CommunicationLibrary &m_library;
    k4::ResultReporting &m_results;
    std::vector<std::unique_ptr<Row>> m_rows;
    std::map<std::int32_t, QString> m_codeTexts;
    QTimer m_timer;
    QTimer m_fade;
    QElapsedTimer m_clock;
    bool m_running = false;
    bool m_calling = false;
};
