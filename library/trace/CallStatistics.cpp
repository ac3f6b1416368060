#include "CallStatistics.h"
#include "NumberText.h"

#include "ResultReporting.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace k4 {

namespace {

// Durations are kept in 32 bits: a negative one becomes 0, and one above 4294967295 µs, about 71
// minutes, is held as that maximum.
std::uint32_t Held(std::int64_t micros)
{
    return std::uint32_t(
        std::clamp<std::int64_t>(micros, 0, std::numeric_limits<std::uint32_t>::max()));
}

// The nearest rank: the smallest value that at least `fraction` of all values do not exceed.
std::int64_t Rank(const std::vector<std::uint32_t> &sorted, double fraction)
{
    // The values must be sorted and not empty, since an empty list would index before its start;
    // durations() ensures both.
    const auto n = double(sorted.size());
    // Ranks count from 1: of 10 values the median is number ceil(5.0) = 5, and p95 is number
    // ceil(9.5) = 10, the largest.
    const auto rank = std::size_t(std::max(1.0, std::ceil(fraction * n)));
    return sorted[std::min(rank, sorted.size()) - 1];
}

} // namespace

void CallStatistics::addReturned(std::optional<std::int32_t> code, bool succeeded,
                                 std::int64_t durationMicros)
{
    ++m_calls;
    // A missing code is counted apart from the failures by code, whatever `succeeded` says.
    if (!code)
        ++m_missing;
    else if (!succeeded)
        ++m_failures[*code];
    m_durations.push_back(Held(durationMicros));
    // Unlike the stored value, the last duration is not clamped.
    m_last = durationMicros;
}

void CallStatistics::addNotCompleted(std::optional<std::int64_t> durationMicros)
{
    ++m_calls;
    ++m_notCompleted;
    // This duration stays out of the percentiles, which cover returned calls only; without one,
    // the previous last duration remains.
    if (durationMicros)
        m_last = durationMicros;
}

std::int64_t CallStatistics::failures() const
{
    // Calls that did not complete are not counted as failures.
    std::int64_t failed = m_missing;
    for (const auto &[code, count] : m_failures)
        failed += count;
    return failed;
}

std::optional<CallStatistics::Durations> CallStatistics::durations() const
{
    if (m_durations.empty())
        return std::nullopt;
    // The first m_sortedCount durations are already in order, and new ones stand behind them.
    // Sorting just that tail and merging it in avoids a full sort at every query. Although const,
    // this reorders the shared vector, so concurrent readers need a lock.
    if (m_sortedCount < m_durations.size()) {
        const auto middle = m_durations.begin() + std::ptrdiff_t(m_sortedCount);
        std::sort(middle, m_durations.end());
        std::inplace_merge(m_durations.begin(), middle, m_durations.end());
        m_sortedCount = m_durations.size();
    }
    return Durations{m_durations.front(), Rank(m_durations, 0.5), Rank(m_durations, 0.95),
                     Rank(m_durations, 0.99), m_durations.back()};
}

std::optional<std::int64_t> CallStatistics::lastDuration() const
{
    return m_last;
}

QString CallStatistics::text(bool withLate) const
{
    QString failed = QStringLiteral("%1 failed").arg(failures());
    QStringList codes;
    for (const auto &[code, count] : m_failures)
        codes.append(QStringLiteral("%1 × %2").arg(k4::ResultCodeTitle(code)).arg(count));
    if (m_missing > 0)
        codes.append(QStringLiteral("missing entry point × %1").arg(m_missing));
    if (!codes.isEmpty())
        failed += QStringLiteral(" (%1)").arg(codes.join(QStringLiteral(", ")));
    QString text = QStringLiteral("%1, %2, %3 not completed")
                       .arg(k4::CountText(m_calls, u"call", u"calls"))
                       .arg(failed)
                       .arg(m_notCompleted);
    if (m_endedBetweenCalls > 0)
        text += QStringLiteral(", %1 ended between calls").arg(m_endedBetweenCalls);
    if (withLate)
        text += QStringLiteral(", %1 late").arg(m_late);
    if (const auto d = durations())
        text += QStringLiteral("; duration µs: min %1, median %2, p95 %3, p99 %4, max %5")
                    .arg(d->min)
                    .arg(d->median)
                    .arg(d->p95)
                    .arg(d->p99)
                    .arg(d->max);
    return text;
}

QJsonObject CallStatistics::json(bool withLate) const
{
    QJsonObject failures;
    for (const auto &[code, count] : m_failures)
        failures.insert(QString::number(code), qint64(count));
    QJsonObject object{{QStringLiteral("calls"), qint64(m_calls)},
                       {QStringLiteral("failed"), qint64(this->failures())},
                       {QStringLiteral("failures"), failures},
                       {QStringLiteral("missing"), qint64(m_missing)},
                       {QStringLiteral("notCompleted"), qint64(m_notCompleted)},
                       {QStringLiteral("endedBetweenCalls"), qint64(m_endedBetweenCalls)}};
    if (withLate)
        object.insert(QStringLiteral("late"), qint64(m_late));
    if (const auto d = durations())
        object.insert(QStringLiteral("durationMicros"),
                      QJsonObject{{QStringLiteral("min"), qint64(d->min)},
                                  {QStringLiteral("median"), qint64(d->median)},
                                  {QStringLiteral("p95"), qint64(d->p95)},
                                  {QStringLiteral("p99"), qint64(d->p99)},
                                  {QStringLiteral("max"), qint64(d->max)}});
    return object;
}

} // namespace k4
