#include "StatisticsPass.h"

#include "PlottedCalls.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <limits>

StatisticsPass::StatisticsPass(QObject *parent)
    : QObject(parent)
    , m_statistics(std::make_unique<k4::TraceStatistics>())
{
}

StatisticsPass::~StatisticsPass()
{
    stopThread();
}

void StatisticsPass::stopThread()
{
    if (!m_thread)
        return;
    // The flag asks the reader to end early, and the wait guarantees that it has let go of the
    // members. It is cleared only afterwards, or the next pass would be cancelled at its start.
    m_cancel = true;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_cancel = false;
}

void StatisticsPass::restart(const QString &path, bool followed)
{
    stopThread();
    m_path = path;
    m_followed = followed;
    m_offset = 0;
    m_statistics = std::make_unique<k4::TraceStatistics>();
    m_calls.clear();
    m_calls.shrink_to_fit();
    if (!m_path.isEmpty())
        launch();
}

void StatisticsPass::more()
{
    if (m_thread || m_path.isEmpty())
        return;
    if (QFile(m_path).size() <= m_offset)
        return;
    launch();
}

void StatisticsPass::waitForDone()
{
    while (m_thread) {
        m_thread->wait();
        // The finish handler is queued to this object, so it must be delivered here to clear
        // m_thread, or the loop would never end.
        QCoreApplication::sendPostedEvents(this);
    }
}

void StatisticsPass::launch()
{
    m_size = QFile(m_path).size();
    // The thread alone touches the figures until it has ended.
    m_thread = QThread::create([this] {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(m_offset))
            return;
        const std::int64_t start = m_offset;
        const auto read = k4::ReadTraceStatistics(
            file, *m_statistics, true,
            [this, start](std::int64_t bytes) { Q_EMIT progressed(start + bytes, m_size); },
            &m_cancel,
            [this](const k4::TraceStatistics::Finished &call) {
                if (call.durationMicros && call.entry)
                    m_calls.push_back(PlottedCall(call.entry->entry, *call.durationMicros));
            });
        if (read)
            m_offset = start + *read;
        if (read && !m_followed)
            m_statistics->finish();
    });
    connect(
        m_thread, &QThread::finished, this,
        [this] {
            if (!m_thread || !m_thread->isFinished())
                return;
            delete m_thread;
            m_thread = nullptr;
            Q_EMIT finished();
        },
        Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}
