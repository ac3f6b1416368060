#pragma once

#include "TraceStatistics.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The statistics of a trace file, read behind the window in a thread of its own: the whole
// file first, with its progress, then each time more was appended, from where the last pass
// ended. Between passes the window reads the figures; during one it reads none.
class StatisticsPass final : public QObject {
    Q_OBJECT

public:
    explicit StatisticsPass(QObject *parent = nullptr);
    ~StatisticsPass() override;

    // Starts over on this file (none: stops). A file that is not followed is whole: a call
    // without its result at its end is one that did not complete.
    void restart(const QString &path, bool followed = true);
    // Reads what was appended, unless a pass is running.
    void more();
    bool running() const { return m_thread != nullptr; }
    void waitForDone();

    const k4::TraceStatistics &statistics() const { return *m_statistics; }
    // Every finished call with a duration, in order, for the plots (PlottedCall).
    const std::vector<std::uint32_t> &calls() const { return m_calls; }
    std::int64_t fileSize() const { return m_size; }

Q_SIGNALS:
    void progressed(std::int64_t bytesRead, std::int64_t bytesInAll);
    void finished();

private:
    void launch();
    void stopThread();

    QString m_path;
    std::int64_t m_offset = 0;
    bool m_followed = true;
    std::int64_t m_size = 0;
    std::unique_ptr<k4::TraceStatistics> m_statistics;
    std::vector<std::uint32_t> m_calls;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
};
