/*
 * Repeats a set of library reads, each at its own interval, and serves the results as a table
 * model. addRow() turns a call's words into a prepared frame; schedule() arms one single-shot
 * timer for the earliest due row; tick() makes the calls that are due and arms the timer again.
 * callRow() writes each outcome into its row, from which data(), trend() and statistics() read.
 * Since events may run during a call, m_calling guards against a nested round and against removing
 * a row in use.
 */
#include "WatchTable.h"

#include "CallFrame.h"
#include "CallProfiles.h"
#include "CallWords.h"
#include "CommunicationLibrary.h"
#include "DataTypes.h"
#include "NameText.h"
#include "ResultReporting.h"
#include "TraceLines.h"

#include <QBrush>
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// The reads a watch makes: a data block, a field area, a marker bit, the operating state.
bool Watchable(k4::Entry entry)
{
    return entry == k4::Entry::db_read_ex6 || entry == k4::Entry::field_read_ex6 ||
           entry == k4::Entry::mb_bittest_ex6 || entry == k4::Entry::as_zustand_ex6;
}

// A value of one byte in two hex digits.
QString ByteHex(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

// The bytes that the value's text is made of, as far as the buffer holds them.
QString BufferHex(std::span<const std::uint8_t> bytes, std::int64_t shown)
{
    return k4::HexText(
        bytes.first(std::size_t(std::min<std::int64_t>(shown, std::int64_t(bytes.size())))));
}

// The hex column of a watched read.
QString WatchedHex(const CallFrame &frame)
{
    switch (frame.entry().entry) {
    case k4::Entry::mb_bittest_ex6:
        return ByteHex(frame.scalar(k4::Params<k4::Entry::mb_bittest_ex6>::value));
    case k4::Entry::as_zustand_ex6:
        return ByteHex(frame.scalar(k4::Params<k4::Entry::as_zustand_ex6>::state));
    case k4::Entry::db_read_ex6: {
        using P = k4::Params<k4::Entry::db_read_ex6>;
        const std::int64_t amount = std::max<std::int64_t>(0, frame.scalar(P::amount));
        // The amount counts elements, not bytes: an amount of 4 with elements of 2 bytes shows 8
        // bytes.
        return BufferHex(frame.offeredBytes(P::buffer),
                         amount * k4::ElementSize(std::uint8_t(frame.scalar(P::dataTypeCode))));
    }
    default: { // field_read_ex6, the one read that Watchable() leaves
        using P = k4::Params<k4::Entry::field_read_ex6>;
        const std::int64_t amount = std::max<std::int64_t>(0, frame.scalar(P::amount));
        // Fields of type 't' and 'z' take two bytes per element, so an amount of 3 shows 6 bytes;
        // for other types the amount is the byte count.
        const auto field = frame.scalar(P::fieldTypeCode);
        return BufferHex(frame.offeredBytes(P::buffer),
                         field == 't' || field == 'z' ? amount * 2 : amount);
    }
    }
}

} // namespace

// One watched call with its timing, its latest outcome and its history. Rows are held by pointer,
// so the reference that tick() holds during a call stays good when addRow() makes the vector grow.
struct WatchTable::Row {
    QString call;
    int intervalMillis = 0;
    std::unique_ptr<CallFrame> frame;
    std::int64_t due = 0; // the grid point of the next call, on the watch's clock
    QString value, hex, code;
    bool failed = false;
    // Far enough in the past that a new row is not highlighted. Half the minimum, because
    // subtracting the minimum itself from the clock in data() would overflow.
    std::int64_t changedAt = std::numeric_limits<std::int64_t>::min() / 2;
    k4::CallStatistics statistics;
    std::deque<TrendSample> trend;
};

WatchTable::WatchTable(k4::CommunicationLibrary &library, k4::ResultReporting &results,
                       QObject *parent)
    : QAbstractTableModel(parent)
    , m_library(library)
    , m_results(results)
{
    // Single shot, because the next delay is known only after a round, when the due times have
    // moved.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    // This timer only asks for a repaint; data() decides by the clock whether a cell is still
    // highlighted. Without it a highlight could stay on screen until something else repainted the
    // cell.
    m_fade.setSingleShot(true);
    connect(&m_fade, &QTimer::timeout, this, [this] {
        if (!m_rows.empty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1),
                               {Qt::BackgroundRole});
    });
    m_clock.start();
}

WatchTable::~WatchTable() = default;

// Everything that can fail comes before beginInsertRows(), so a refused call leaves the table as
// it was and only sets `error`. The interval must be at least 1 because tick() divides by it.
bool WatchTable::addRow(const QString &call, int intervalMillis, QString &error)
{
    const std::optional<QStringList> read = ScriptWords(call.toUtf8(), error);
    if (!read)
        return false;
    const QStringList &words = *read;
    if (words.isEmpty()) {
        error = QStringLiteral("a watch row needs a call, such as: db_read_ex6 blockNumber=1 "
                               "amount=4");
        return false;
    }
    if (intervalMillis < 1) {
        error = QStringLiteral("the interval is at least 1 ms");
        return false;
    }
    const k4::EntryInfo *entry = EntryNamed(words.first(), error);
    if (!entry)
        return false;
    if (!Watchable(entry->entry)) {
        error = QStringLiteral("%1 is no read: a watch row reads with db_read_ex6, "
                               "field_read_ex6, mb_bittest_ex6 or as_zustand_ex6")
                    .arg(k4::NameText(entry->name));
        return false;
    }
    auto row = std::make_unique<Row>();
    row->frame = std::make_unique<CallFrame>(*entry);
    if (!ApplyWords(*row->frame, words.mid(1), error) || !row->frame->prepare(error))
        return false;
    row->call = words.join(u' ');
    row->intervalMillis = intervalMillis;
    row->due = m_clock.elapsed();
    beginInsertRows({}, rowCount(), rowCount());
    m_rows.push_back(std::move(row));
    endInsertRows();
    // The new row is due at once, but the timer may be set for a later row, so it is armed anew.
    // This also revives a running watch whose rows had all been removed.
    if (m_running)
        schedule();
    return true;
}

// Does nothing while a call is under way, as tick() still holds a reference to its row. The timer
// is left alone: if it was set for the removed row, tick() finds nothing due and schedules again.
void WatchTable::removeRow(int row)
{
    if (row < 0 || row >= rowCount() || m_calling)
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void WatchTable::clear()
{
    if (m_calling)
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void WatchTable::start()
{
    if (m_running || m_rows.empty())
        return;
    m_running = true;
    const std::int64_t now = m_clock.elapsed();
    // All rows become due now, so the time the watch stood still does not count as missed starts.
    for (auto &row : m_rows)
        row->due = now;
    Q_EMIT runningChanged(true);
    schedule();
}

// Safe to repeat: when the watch is already stopped, no second signal goes out. callRow() and
// tick() both call it after the same failed call.
void WatchTable::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    Q_EMIT runningChanged(false);
}

void WatchTable::schedule()
{
    if (!m_running || m_rows.empty())
        return;
    std::int64_t next = std::numeric_limits<std::int64_t>::max();
    for (const auto &row : m_rows)
        next = std::min(next, row->due);
    // An overdue row gives a delay of 0. The upper bound, about twelve days, keeps the delay
    // within an int; a timer that fires early does no harm, since tick() checks each due time
    // itself.
    m_timer.start(int(std::clamp<std::int64_t>(next - m_clock.elapsed(), 0, 1 << 30)));
}

void WatchTable::tick()
{
    // A call in the library host lets events through while it waits: no second call then.
    if (m_calling || !m_running)
        return;
    m_calling = true;
    bool goOn = true;
    // These start values stand for "no row called"; last stays -1 if nothing was due.
    int first = rowCount(), last = -1;
    for (std::size_t i = 0; i < m_rows.size() && goOn; ++i) {
        Row &row = *m_rows[i];
        // Read again for each row, because the calls before it took time and may have made this
        // row due as well.
        const std::int64_t now = m_clock.elapsed();
        if (row.due > now)
            continue;
        // Start to start: the next call is due one interval after this one was; one that finds
        // a whole interval gone starts late and the starts missed are dropped, not made up.
        if (now >= row.due + row.intervalMillis) {
            row.statistics.addLate();
            // Moves to the latest grid point already reached. With an interval of 100, due at 1000
            // and now 1350, due becomes 1300 and the line below makes it 1400; the starts at 1000,
            // 1100 and 1200 are dropped and counted as one late call.
            row.due += (now - row.due) / row.intervalMillis * row.intervalMillis;
        }
        // Moved on before the call, so the call's own duration does not shift the grid, and a
        // schedule() made during the call sees the next start.
        row.due += row.intervalMillis;
        const QString value = row.value, hex = row.hex, code = row.code;
        goOn = callRow(row, now);
        // Only the cells that changed are painted again: the counts and durations always, the
        // value, hex and code when they differ.
        if (row.value != value || row.hex != hex || row.code != code)
            Q_EMIT dataChanged(index(int(i), Value), index(int(i), Code));
        first = std::min(first, int(i));
        last = int(i);
    }
    // One signal spans the first to the last row called; rows between them that were not due are
    // included.
    if (last >= 0)
        Q_EMIT dataChanged(index(first, Calls), index(last, Median), {Qt::DisplayRole});
    // Released before called() goes out, so that its receivers can remove rows or clear the table.
    m_calling = false;
    Q_EMIT called();
    // callRow() has stopped the watch already; this catches a start() made since then, while the
    // result was being stored or called() was handled.
    if (!goOn) {
        stop();
        return;
    }
    schedule();
}

// Makes one call and files its outcome in the row. A call that returns a failure code changes only
// the code, the failed mark and the statistics: value, hex and trend keep what the last success
// left. False comes back only when the call did not return at all.
bool WatchTable::callRow(Row &row, std::int64_t now)
{
    CallFrame &frame = *row.frame;
    QElapsedTimer took;
    // The call as the row gives it, whatever the library left in its in/out parameters.
    frame.restoreInputs();
    // Started after the inputs are restored, so that the duration covers the library call alone.
    took.start();
    const k4::CallResult result = m_library.call(frame.entry().entry, frame.arguments());
    const std::int64_t micros = took.nsecsElapsed() / 1000;
    if (!result.returned()) {
        const bool missing = result.state() == k4::CallResult::State::Missing;
        if (missing)
            row.statistics.addReturned(std::nullopt, false, micros);
        else
            row.statistics.addNotCompleted(micros);
        row.code = missing ? QStringLiteral("the entry point is missing")
                           : QStringLiteral("not completed");
        row.failed = true;
        // The one box, as K4 Test shows it; the watch stops first, so that no call follows.
        stop();
        m_results.store(result);
        return false;
    }
    const std::int32_t code = result.code();
    const bool succeeded = frame.entry().succeeded(code);
    row.statistics.addReturned(code, succeeded, micros);
    row.failed = !succeeded;
    if (!succeeded) {
        // Each code's text is looked up once and then kept for the life of the watch, even when
        // rows are cleared, so a row that keeps failing does not cost a lookup each time.
        auto known = m_codeTexts.find(code);
        if (known == m_codeTexts.end()) {
            const k4::ErrorTextLookup lookup = k4::LookUpErrorText(m_library, code);
            // A lookup that did not complete is made again at the code's next failure.
            if (lookup.lookup.state() == k4::CallResult::State::NotCompleted) {
                row.code = QStringLiteral("%1 %2").arg(k4::ResultCodeTitle(code),
                                                       lookup.text.simplified());
                return true;
            }
            known = m_codeTexts.emplace(code, lookup.text).first;
        }
        // Both texts go into one arg() call, so a percent sign in the first is not taken for a
        // place marker when the second is filled in.
        row.code = QStringLiteral("%1 %2").arg(k4::ResultCodeTitle(code), known->second);
        return true;
    }
    // A code other than 0 can also count as success, as the entry's succeeded() decides; it is
    // then shown by its title.
    row.code =
        code == 0 ? QStringLiteral("0 OK") : QStringLiteral("%1 OK").arg(k4::ResultCodeTitle(code));
    QStringList shown;
    const auto params = frame.entry().params;
    for (std::size_t i = 0; i < params.size(); ++i) {
        // The amount is what the bytes shown count.
        if (params[i].kind == k4::ParamKind::Result &&
            params[i].name != k4::kParameterName<"amount">)
            shown.append(
                QStringLiteral("%1 %2").arg(k4::NameText(params[i].name)).arg(frame.scalarAt(i)));
    }
    if (const auto lines = k4::Profile(frame.entry().entry).shown)
        shown.append(lines(frame));
    const QString hex = WatchedHex(frame);
    const QString value = shown.join(QStringLiteral("; "));
    // The statistics already include this call, so a count of 1 means there is no earlier value to
    // differ from, and the first read is not highlighted.
    if (row.statistics.calls() > 1 && (value != row.value || hex != row.hex)) {
        row.changedAt = now;
        m_fade.start(kHighlightMillis);
    }
    row.value = value;
    row.hex = hex;
    // The numbers as the row shows them, not those inside a word.
    static const QRegularExpression kNumber(
        QStringLiteral("(?<![\\w.])-?\\d+(\\.\\d+)?(?![\\w.])"));
    // Stamped with the time taken before the call. A value of "bit 1; DB10 -2.5" gives 1 and -2.5,
    // since the 10 belongs to a word. A value without numbers still adds a sample, an empty one,
    // which is why the plot looks for values and not just for samples.
    TrendSample sample{now, {}};
    for (auto match = kNumber.globalMatch(value);
         match.hasNext() && sample.values.size() < kTrendValues;)
        sample.values.push_back(match.next().captured().toDouble());
    row.trend.push_back(std::move(sample));
    // Trimmed after adding, so at most 600 samples remain: five minutes at an interval of 500 ms.
    if (row.trend.size() > kTrendSamples)
        row.trend.pop_front();
    return true;
}

// The row is not checked, so it must lie between 0 and rowCount() - 1. The reference lasts only as
// long as the row does.
const std::deque<WatchTable::TrendSample> &WatchTable::trend(int row) const
{
    return m_rows[std::size_t(row)]->trend;
}

const k4::CallStatistics &WatchTable::statistics(int row) const
{
    return m_rows[std::size_t(row)]->statistics;
}

// Only the call and its interval are written; values, statistics and trends are not kept.
QJsonDocument WatchTable::saved() const
{
    QJsonArray rows;
    for (const auto &row : m_rows)
        rows.append(QJsonObject{{QStringLiteral("call"), row->call},
                                {QStringLiteral("intervalMillis"), row->intervalMillis}});
    return QJsonDocument(QJsonObject{{QStringLiteral("rows"), rows}});
}

bool WatchTable::load(const QJsonDocument &document, QString &error)
{
    const QJsonValue rows = document.object().value(QStringLiteral("rows"));
    if (!rows.isArray()) {
        error = QStringLiteral("no \"rows\": not a watch file");
        return false;
    }
    // Checked whole before anything changes: a bad row loads nothing.
    WatchTable checked(m_library, m_results);
    int number = 0;
    for (const QJsonValue &value : rows.toArray()) {
        ++number;
        const QJsonObject row = value.toObject();
        QString why;
        // A missing call becomes an empty text and a missing interval becomes 0; addRow() refuses
        // both, so they need no check here.
        if (!checked.addRow(row.value(QStringLiteral("call")).toString(),
                            row.value(QStringLiteral("intervalMillis")).toInt(0), why)) {
            error = QStringLiteral("row %1: %2").arg(number).arg(why);
            return false;
        }
    }
    // Stopped only now, so a file that is refused leaves a running watch running.
    stop();
    beginResetModel();
    // The due times were taken from the clock of `checked`, not from this one. That does not
    // matter, because the watch is stopped and start() sets them again.
    m_rows = std::move(checked.m_rows);
    endResetModel();
    return true;
}

int WatchTable::rowCount(const QModelIndex &parent) const
{
    // A table has no children: rows exist only below the invalid root index.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int WatchTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant WatchTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &row = *m_rows[std::size_t(index.row())];
    if (role == Qt::BackgroundRole) {
        // The age is worked out at each request, so the highlight ends by itself once the cell is
        // painted again.
        if ((index.column() == Value || index.column() == Hex) &&
            m_clock.elapsed() - row.changedAt < kHighlightMillis)
            return QBrush(QColor(255, 230, 120));
        if (index.column() == Code && row.failed)
            return QBrush(QColor(255, 220, 220));
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    const auto durations = row.statistics.durations();
    switch (index.column()) {
    case Call:
        return row.call;
    case Interval:
        return row.intervalMillis;
    case Value:
        return row.value;
    case Hex:
        return row.hex;
    case Code:
        return row.code;
    case Calls:
        return qint64(row.statistics.calls());
    case Failures:
        // Calls that returned a failure and calls that did not complete share this column.
        return qint64(row.statistics.failures() + row.statistics.notCompleted());
    case Last:
        // An empty variant leaves the cell blank until there is a duration to show.
        return row.statistics.lastDuration() ? QVariant(qint64(*row.statistics.lastDuration()))
                                             : QVariant();
    case Median:
        return durations ? QVariant(qint64(durations->median)) : QVariant();
    default:
        return {};
    }
}

QVariant WatchTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The order must follow the Column enum, which indexes this list.
    static const char *const kHeaders[kColumns] = {
        "call", "every ms", "value", "hex", "code", "calls", "failed", "last µs", "median µs"};
    return QString::fromUtf8(kHeaders[section]);
}
