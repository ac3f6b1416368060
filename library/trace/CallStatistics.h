#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace k4 {

// The figures of a number of calls, counted as they come: how many, which failed by code, which
// did not complete, which started late, and their durations. k4call's repeated calls and
// --stats and the monitor's rows and statistics all count through it, so that they agree.
class CallStatistics {
public:
    // One call that returned: its code (none when the entry point was missing), whether the
    // entry counts the code as success, and how long it took.
    void addReturned(std::optional<std::int32_t> code, bool succeeded, std::int64_t durationMicros);
    // A call that did not complete (the library's process ended, an overrun, or no result line).
    void addNotCompleted(std::optional<std::int64_t> durationMicros = std::nullopt);
    // A repeated call that started after its time had passed.
    void addLate() { ++m_late; }
    // The library's process ended between two calls (after the one before): no call failed,
    // yet the library's state, its connections, went with it.
    void addEndedBetweenCalls() { ++m_endedBetweenCalls; }

    std::int64_t calls() const { return m_calls; }
    std::int64_t failures() const;
    // Failing codes with their counts; a missing entry point counts under `missing()`.
    const std::map<std::int32_t, std::int64_t> &failuresByCode() const { return m_failures; }
    std::int64_t missing() const { return m_missing; }
    std::int64_t notCompleted() const { return m_notCompleted; }
    std::int64_t late() const { return m_late; }
    std::int64_t endedBetweenCalls() const { return m_endedBetweenCalls; }

    struct Durations {
        std::int64_t min = 0, median = 0, p95 = 0, p99 = 0, max = 0;
    };
    // The durations by nearest rank; none before the first measured call. Sorts the durations
    // held once per change.
    std::optional<Durations> durations() const;
    std::optional<std::int64_t> lastDuration() const;

    // "25 calls, 1 failed (0xFFFFFFFF × 1), 0 not completed, 0 late; duration µs: min 12, median
    // 15, p95 20, p99 22, max 30". `late` only where the calls were repeated at an interval;
    // "2 ended between calls" after the not completed ones when the library's process did.
    QString text(bool withLate) const;
    QJsonObject json(bool withLate) const;

private:
    std::int64_t m_calls = 0;
    std::int64_t m_missing = 0;
    std::int64_t m_notCompleted = 0;
    std::int64_t m_late = 0;
    std::int64_t m_endedBetweenCalls = 0;
    std::map<std::int32_t, std::int64_t> m_failures;
    // 32 bits each: a million calls take 4 MB. Longer than 71 minutes is held as that.
    // Sorted up to m_sortedCount; the rest is merged in when asked, so that a watch that asks
    // after every call pays for one merge, not for a sort.
    mutable std::vector<std::uint32_t> m_durations;
    mutable std::size_t m_sortedCount = 0;
    std::optional<std::int64_t> m_last;
};

} // namespace k4
