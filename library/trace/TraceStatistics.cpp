/*
 * Turns the lines of a trace into counts per run and per entry point, and gives those counts as
 * text or JSON. ReadTraceStatistics takes lines from a device and hands them to addLine, which
 * pairs a call with its result: the call waits in m_pending until its result, the next call, a run
 * line or finish() puts it into the counts. Each outcome of a call is added twice, to its entry
 * and to the run's total. The reading loop does not call finish(), so the caller must do so once
 * the trace is over, before asking for the figures.
 */
#include "TraceStatistics.h"
#include "NumberText.h"

#include "NameText.h"
#include "TraceLines.h"

#include <QIODevice>
#include <QJsonDocument>

namespace k4 {

namespace {

// Whether a line that the reader refused is another program's: a JSON object whose "event" is
// none of the trace's own. A line of the trace's own events that it refused is no trace line.
bool OtherProgramsLine(QByteArrayView line)
{
    // Text that does not parse gives a null document, which is no object, so the answer is false
    // and the caller counts the line.
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray());
    if (!document.isObject())
        return false;
    const QJsonValue event = document.object().value(QStringLiteral("event"));
    if (!event.isString())
        return false;
    // An object with the event "note" gives true and passes uncounted; one with the event "result"
    // that lacks a needed value gives false and is counted. An event added to the trace belongs
    // here too, or its damaged lines drop out of the count.
    static const QStringList kOwnEvents{QStringLiteral("call"), QStringLiteral("result"),
                                        QStringLiteral("run"), QStringLiteral("restart")};
    return !kOwnEvents.contains(event.toString());
}

} // namespace

// Opens the first run when a trace starts without a run line; that run keeps the default number 1.
// The reference holds only until the next emplace_back on m_runs, which may move the runs.
TraceStatistics::Run &TraceStatistics::current(std::int64_t lineNumber)
{
    if (m_runs.empty()) {
        m_runs.emplace_back();
        m_runs.back().firstLine = lineNumber;
    }
    return m_runs.back();
}

// Books the waiting call in the newest run, so it has to come before a new run is added, or the
// count lands in the wrong one. m_runs is not empty here, because m_pending is set only after
// current() has made sure of a run.
void TraceStatistics::closePending()
{
    if (!m_pending)
        return;
    Run &run = m_runs.back();
    run.entries[std::size_t(m_pending->entry)].addNotCompleted();
    run.all.addNotCompleted();
    m_pending = nullptr;
}

std::optional<TraceStatistics::Finished> TraceStatistics::addLine(QByteArrayView line,
                                                                  bool lastWithoutEnd)
{
    // Blank lines and other programs' lines take a number too, so the numbers reported match the
    // lines handed in.
    const std::int64_t lineNumber = ++m_lines;
    const QByteArrayView trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString error;
    const std::optional<k4::TraceLine> read = k4::ReadTraceLine(trimmed, lineNumber, error);
    // Asked only of a line that could not be read: a last line that merely lacks its newline is
    // counted as usual.
    if (!read && lastWithoutEnd && k4::IsCutShort(trimmed)) {
        m_cutLine = lineNumber;
        return std::nullopt;
    }
    if (!read) {
        // A line of a kind this reader does not know is passed over; one that is no trace line
        // at all (a call or result that does not hold what it must, too) is counted.
        if (!OtherProgramsLine(trimmed) && m_skipped++ == 0)
            m_firstSkipped = lineNumber;
        return std::nullopt;
    }
    if (read->event == k4::TraceLine::Event::Run) {
        closePending();
        m_runs.emplace_back();
        m_runs.back().firstLine = lineNumber;
        m_runs.back().number = int(m_runs.size());
        // Keeps the run's first call from opening a second run, whatever its sequence number.
        m_runLineOpen = true;
        m_lastSequence = 0;
        // A restart before the new run's first call must not be charged to an entry of the run
        // before.
        m_lastCalled = nullptr;
        return std::nullopt;
    }
    // A restarted library host goes on within its run; its end counts after the call before.
    if (read->event == k4::TraceLine::Event::Restart) {
        // The waiting call stays open, so its result may still follow the restart line.
        Run &run = current(lineNumber);
        run.all.addEndedBetweenCalls();
        if (m_lastCalled)
            run.entries[std::size_t(m_lastCalled->entry)].addEndedBetweenCalls();
        return std::nullopt;
    }
    if (read->event == k4::TraceLine::Event::Call) {
        closePending();
        // Numbers that begin again at 1 are the next run, unless a run line just began one.
        if (read->sequence <= m_lastSequence && !m_runLineOpen && !m_runs.empty()) {
            // After calls 1, 2 and 3, a call 1 gives 1 <= 3 and opens the next run; a repeated 3
            // does the same. closePending has already booked the old run's last call.
            m_runs.emplace_back();
            m_runs.back().number = int(m_runs.size());
            m_runs.back().firstLine = lineNumber;
        }
        current(lineNumber);
        m_runLineOpen = false;
        m_lastSequence = read->sequence;
        m_pending = read->entry;
        m_lastCalled = read->entry;
        m_pendingSequence = read->sequence;
        return std::nullopt;
    }
    // A result without its call is passed over: there is nothing to count it as.
    if (!m_pending || m_pending != read->entry || m_pendingSequence != read->sequence) {
        // The value before the increment is tested, so only the first skipped line leaves its
        // number. m_pending stays set, as the right result may still follow.
        if (m_skipped++ == 0)
            m_firstSkipped = lineNumber;
        return std::nullopt;
    }
    const std::optional<std::int64_t> micros = read->durationMicros;
    Run &run = m_runs.back();
    CallStatistics &entry = run.entries[std::size_t(read->entry->entry)];
    // The duration stays optional here, so a listener can tell a missing one from 0; the counts of
    // returned calls take 0 for it.
    Finished finished{read->entry, micros, false};
    if (!read->notCompleted.isEmpty()) {
        entry.addNotCompleted(micros);
        run.all.addNotCompleted(micros);
        finished.failed = true;
    } else {
        // A result without a code counts as returned but failed.
        const bool succeeded = read->code && read->entry->succeeded(*read->code);
        entry.addReturned(read->code, succeeded, micros.value_or(0));
        run.all.addReturned(read->code, succeeded, micros.value_or(0));
        finished.failed = !succeeded;
    }
    // From here on a second result for the same call matches nothing and is skipped.
    m_pending = nullptr;
    return finished;
}

void TraceStatistics::finish()
{
    closePending();
}

// Only notes the stop; the counts so far stay. The line must be above 0, since 0 means none to
// notes() and json().
void TraceStatistics::stopAt(std::int64_t lineNumber, const QString &why)
{
    m_stoppedLine = lineNumber;
    m_stoppedWhy = why;
}

QString TraceStatistics::notes() const
{
    std::int64_t calls = 0;
    for (const Run &run : m_runs)
        calls += run.all.calls();
    QString notes;
    if (m_cutLine > 0)
        notes += k4::CutShortText(m_cutLine, calls, QStringLiteral("counted")) + u'\n';
    // The reason goes in last, so a %1 within its words is not taken for a placeholder.
    if (m_stoppedLine > 0)
        notes += QStringLiteral("line %1: %2; the lines from there on are not counted\n")
                     .arg(m_stoppedLine)
                     .arg(m_stoppedWhy);
    return notes;
}

QString TraceStatistics::text() const
{
    QString text;
    for (const Run &run : m_runs) {
        text += QStringLiteral("run %1 (from line %2): %3\n")
                    .arg(run.number)
                    .arg(run.firstLine)
                    .arg(run.all.text(false));
        for (const k4::EntryInfo &info : k4::kEntries) {
            const CallStatistics &entry = run.entries[std::size_t(info.entry)];
            if (entry.calls() > 0)
                text +=
                    QStringLiteral("  %1: %2\n").arg(k4::NameText(info.name), entry.text(false));
        }
    }
    // A run line alone already gives a heading, so this appears only when no run was ever opened.
    if (m_runs.empty())
        text += QStringLiteral("no calls\n");
    if (m_skipped > 0)
        text += QStringLiteral("%1 passed over that %2 no trace %3 (the first: line %4)\n")
                    .arg(k4::CountText(m_skipped, u"line", u"lines"))
                    .arg(m_skipped == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                    .arg(m_skipped == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                    .arg(m_firstSkipped);
    return text + notes();
}

std::vector<QJsonObject> TraceStatistics::json() const
{
    std::vector<QJsonObject> lines;
    for (const Run &run : m_runs) {
        // QJsonObject keeps its keys sorted, so the entries come out by name and not in the order
        // of kEntries.
        QJsonObject entries;
        for (const k4::EntryInfo &info : k4::kEntries) {
            const CallStatistics &entry = run.entries[std::size_t(info.entry)];
            if (entry.calls() > 0)
                entries.insert(k4::NameText(info.name), entry.json(false));
        }
        // The qint64 casts pick one QJsonValue constructor; where std::int64_t is a long, the
        // choice would be ambiguous.
        lines.push_back(QJsonObject{{QStringLiteral("run"), run.number},
                                    {QStringLiteral("line"), qint64(run.firstLine)},
                                    {QStringLiteral("all"), run.all.json(false)},
                                    {QStringLiteral("entries"), entries}});
    }
    if (m_skipped > 0)
        lines.push_back(QJsonObject{{QStringLiteral("skippedLines"), qint64(m_skipped)},
                                    {QStringLiteral("firstSkippedLine"), qint64(m_firstSkipped)}});
    if (m_cutLine > 0)
        lines.push_back(QJsonObject{{QStringLiteral("cutShortLine"), qint64(m_cutLine)}});
    if (m_stoppedLine > 0)
        lines.push_back(QJsonObject{{QStringLiteral("stoppedAtLine"), qint64(m_stoppedLine)},
                                    {QStringLiteral("why"), m_stoppedWhy}});
    return lines;
}

std::optional<std::int64_t>
ReadTraceStatistics(QIODevice &in, TraceStatistics &statistics, bool wholeLinesOnly,
                    const std::function<void(std::int64_t)> &progress,
                    const std::atomic<bool> *cancel,
                    const std::function<void(const TraceStatistics::Finished &)> &each)
{
    // Not by atEnd(): a pipe, a FIFO or a file under /proc says it is at its end before it is
    // read.
    k4::LineReader reader(in);
    QByteArray line;
    std::int64_t read = 0;
    for (std::int64_t count = 1;; ++count) {
        if (!reader.next(line)) {
            if (!reader.error().isEmpty())
                statistics.stopAt(reader.lineNumber(), reader.error());
            break;
        }
        // A line that is still being written is left for the next reading.
        if (wholeLinesOnly && !reader.lineEnded())
            break;
        // Set only after the check above, so an unfinished line is neither added nor covered by
        // the offset returned.
        read = reader.offset();
        const auto finished = statistics.addLine(line, !reader.lineEnded());
        if (finished && each)
            each(*finished);
        if ((count & 0x3fff) == 0) {
            if (cancel && cancel->load())
                return std::nullopt;
            if (progress)
                progress(read);
        }
    }
    // Also reached after a reading error, which still returns an offset: the caller learns of the
    // error from stoppedLine().
    if (progress)
        progress(read);
    return read;
}

} // namespace k4
