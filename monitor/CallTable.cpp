#include "CallTable.h"

#include "CsvExport.h"
#include "NameText.h"
#include "ResultReporting.h"

#include <QBrush>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

constexpr qsizetype kShownHexDigits = 16;
// What the window may wait for a slice of the filter.
constexpr qint64 kSliceMillis = 20;

// An object shows its "text" member in quotes, and a string of more than 16 characters is cut
// there with an ellipsis. Kinds not tested for here read as null.
QString ValueText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toInteger());
    if (value.isObject())
        return u'"' + value.toObject().value(QStringLiteral("text")).toString() + u'"';
    if (value.isString()) {
        const QString hex = value.toString();
        return hex.size() > kShownHexDigits ? hex.left(kShownHexDigits) + u'…' : hex;
    }
    return QStringLiteral("null");
}

// QJsonObject iterates in the order of its keys, so the words are sorted by name and not in the
// order of the trace line.
QString ValuesText(const QJsonObject &values)
{
    QStringList words;
    for (auto it = values.begin(); it != values.end(); ++it)
        words.append(it.key() + u'=' + ValueText(it.value()));
    return words.join(u' ');
}

} // namespace

CallTable::CallTable(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_filterSlices.setInterval(0);
    connect(&m_filterSlices, &QTimer::timeout, this, [this] { filterSlice(); });
    m_sortSlices.setInterval(0);
    connect(&m_sortSlices, &QTimer::timeout, this, [this] { sortSlice(); });
}

namespace {

// Why the file is no trace a viewer can show (empty: it may be one). Checked before it is
// opened: a device or a FIFO would be read for ever, or block the window at its open.
QString NoTrace(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 is not a regular file").arg(shown);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray first = file.readLine(k4::kMostLineBytes);
    if (first.isEmpty())
        return {}; // empty: a trace still to be written
    while (first.endsWith('\n') || first.endsWith('\r'))
        first.chop(1);
    QJsonParseError parse{};
    if (!QJsonDocument::fromJson(first, &parse).isObject())
        return QStringLiteral("%1 is no call trace: its first line is no JSON object").arg(shown);
    QString error;
    if (!k4::ReadTraceLine(first, 1, error))
        return QStringLiteral("%1 is no call trace: its first line is no trace line (%2)")
            .arg(shown, error);
    return {};
}

} // namespace

bool CallTable::open(const QString &path, QString &error)
{
    error = NoTrace(path);
    if (!error.isEmpty())
        return false;
    beginResetModel();
    m_last = {};
    m_differences.clear();
    m_rows.clear();
    m_sortSlices.stop();
    m_sort = {};
    const bool opened = m_index.open(path, error);
    startFilter();
    endResetModel();
    afterFilterSlice();
    return opened;
}

void CallTable::close()
{
    beginResetModel();
    m_index.close();
    m_rows.clear();
    m_sortSlices.stop();
    m_sort = {};
    m_differences.clear();
    m_last = {};
    startFilter();
    endResetModel();
    afterFilterSlice();
}

std::int64_t CallTable::follow()
{
    const std::int64_t before = m_index.rowCount();
    // The last row may have got its result meanwhile.
    const bool lastOpen = before > 0 && !m_index.hasResult(before - 1);
    bool restarted = false;
    const std::int64_t added = m_index.update(&restarted);
    if (restarted) {
        QString error;
        open(m_index.path(), error);
        return m_index.rowCount();
    }
    m_last = {};
    if (m_filter.any() && m_filterAt < before) {
        // The filter's slices test the new rows when they come to them.
        if (filtering() && !m_filterSlices.isActive())
            m_filterSlices.start();
    } else if (m_filter.any()) {
        m_filterAt = m_index.rowCount();
        const int shownBefore = rowCount();
        std::vector<std::uint32_t> more;
        for (std::int64_t row = before; row < m_index.rowCount(); ++row) {
            if (passes(row))
                more.push_back(std::uint32_t(row));
        }
        if (!more.empty()) {
            beginInsertRows({}, shownBefore, shownBefore + int(more.size()) - 1);
            m_rows.insert(m_rows.end(), more.begin(), more.end());
            endInsertRows();
        }
    } else if (added > 0 && listed()) {
        // Sorted: the new rows come after those sorted, until the next sort.
        const int shownBefore = rowCount();
        beginInsertRows({}, shownBefore, shownBefore + int(added) - 1);
        for (std::int64_t row = before; row < m_index.rowCount(); ++row)
            m_rows.push_back(std::uint32_t(row));
        endInsertRows();
    } else if (added > 0) {
        beginInsertRows({}, int(before), int(before + added) - 1);
        endInsertRows();
    }
    if (lastOpen && !listed())
        Q_EMIT dataChanged(index(int(before - 1), 0), index(int(before - 1), kColumns - 1));
    return added;
}

bool CallTable::passes(std::int64_t row)
{
    if (!m_filter.entry.isEmpty() || m_filter.failedOnly) {
        QString error;
        const auto call = k4::ReadTraceLine(m_index.callText(row), m_index.lineNumber(row), error);
        if (!call)
            return false;
        if (!m_filter.entry.isEmpty() && k4::NameText(call->entry->name) != m_filter.entry)
            return false;
        if (m_filter.failedOnly) {
            const auto result = m_index.result(row);
            const bool failed = !result || !result->notCompleted.isEmpty() || !result->code ||
                                !call->entry->succeeded(*result->code);
            if (!failed)
                return false;
        }
    }
    if (m_filter.display) {
        const QByteArray call = m_index.callText(row);
        k4::FilteredCall filtered(call, {}, m_index.runOf(row));
        if (m_index.hasResult(row))
            filtered.readResult = [this, row] {
                return m_index.resultText(row);
            };
        if (!m_filter.display->matches(filtered))
            return false;
    }
    if (!m_filter.text.isEmpty()) {
        // What the row shows, cell by cell, as it shows it.
        const Shown &cells = shown(row);
        return std::any_of(std::begin(cells.cells), std::end(cells.cells),
                           [this](const QString &cell) {
                               return cell.contains(m_filter.text, Qt::CaseInsensitive);
                           });
    }
    return true;
}

void CallTable::setFilter(const Filter &filter)
{
    // A sort under way sorts rows that are no longer those shown: it begins again once the
    // filter has found its rows, with the keys read so far.
    if (sorting()) {
        m_sortSlices.stop();
        m_sort.phase = Sort::Phase::Idle;
        m_sort.rows = {};
        m_sort.other = {};
    }
    beginResetModel();
    m_filter = filter;
    m_rows.clear();
    m_last = {};
    startFilter();
    endResetModel();
    afterFilterSlice();
}

bool CallTable::filtering() const
{
    return m_filter.any() && !m_filterStopped && m_filterAt < m_index.rowCount();
}

void CallTable::stopFilter()
{
    if (!filtering())
        return;
    // The matches found so far stay in the table; the filter goes on only after startFilter() has
    // cleared this.
    m_filterStopped = true;
    afterFilterSlice();
}

void CallTable::startFilter()
{
    // The rows found come in the trace's order; a sort asked for follows at the end.
    m_sort.shownColumn = -1;
    m_filterAt = 0;
    m_filterStopped = false;
    if (m_filter.any())
        testRows(m_rows);
}

void CallTable::testRows(std::vector<std::uint32_t> &passing)
{
    QElapsedTimer slice;
    slice.start();
    while (m_filterAt < m_index.rowCount()) {
        if (passes(m_filterAt))
            passing.push_back(std::uint32_t(m_filterAt));
        ++m_filterAt;
        if (m_filterAt % 64 == 0 && slice.elapsed() >= kSliceMillis)
            break;
    }
}

void CallTable::filterSlice()
{
    if (!filtering()) {
        m_filterSlices.stop();
        return;
    }
    std::vector<std::uint32_t> more;
    testRows(more);
    if (!more.empty()) {
        const int shownBefore = rowCount();
        beginInsertRows({}, shownBefore, shownBefore + int(more.size()) - 1);
        m_rows.insert(m_rows.end(), more.begin(), more.end());
        endInsertRows();
    }
    afterFilterSlice();
}

void CallTable::afterFilterSlice()
{
    if (filtering()) {
        if (!m_filterSlices.isActive())
            m_filterSlices.start();
        Q_EMIT filterProgressed();
        return;
    }
    m_filterSlices.stop();
    Q_EMIT filterFinished();
    // A sort holds across filters: the rows found are sorted once they are all there.
    if (m_sort.column >= 0 && !m_filterStopped && !sorting())
        startSort();
}

void CallTable::setDifferences(std::map<std::int64_t, QString> differences)
{
    m_differences = std::move(differences);
    if (m_sort.keysColumn == Replayed)
        m_sort.keys.clear();
    m_last = {};
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

std::int64_t CallTable::differingRows() const
{
    return std::int64_t(m_differences.size());
}

std::int64_t CallTable::traceRow(int row) const
{
    return listed() ? m_rows[std::size_t(row)] : row;
}

QByteArray CallTable::callLine(int row)
{
    return m_index.callText(traceRow(row));
}

QByteArray CallTable::resultLine(int row)
{
    return traceResultLine(traceRow(row));
}

QByteArray CallTable::traceResultLine(std::int64_t traceRow)
{
    return m_index.hasResult(traceRow) ? m_index.resultText(traceRow) : QByteArray();
}

std::int64_t CallTable::replayLine(int row) const
{
    const std::int64_t at = traceRow(row);
    return m_index.lineNumber(at) + (m_index.hasResult(at) ? 1 : 0);
}

// The reference is to m_last and holds only until another row is asked for. One parse serves all
// cells and roles of a row as long as they are asked for in succession.
const CallTable::Shown &CallTable::shown(std::int64_t row) const
{
    if (m_last.row == row)
        return m_last;
    m_last = {};
    m_last.row = row;
    const QByteArray callText = m_index.callText(row);
    QString error;
    const auto call = k4::ReadTraceLine(callText, m_index.lineNumber(row), error);
    if (!call) {
        // An unreadable call line shows the reason among the inputs, leaves the other cells empty
        // and is not marked as failed.
        m_last.cells[Inputs] = error;
        return m_last;
    }
    m_last.cells[Sequence] = QString::number(call->sequence);
    m_last.cells[Time] = call->time;
    m_last.cells[EntryPoint] = k4::NameText(call->entry->name);
    m_last.cells[Inputs] = ValuesText(call->values);
    // A replay names a call by its result's line, the one after its call line.
    const auto different =
        m_differences.find(m_index.lineNumber(row) + (m_index.hasResult(row) ? 1 : 0));
    if (different != m_differences.end())
        m_last.cells[Replayed] = different->second;
    if (!m_index.hasResult(row)) {
        m_last.cells[Code] = QStringLiteral("no result (did not return)");
        m_last.failed = true;
        return m_last;
    }
    const QByteArray resultText = m_index.resultText(row);
    const auto result = k4::ReadTraceLine(resultText, m_index.lineNumber(row) + 1, error);
    // Filled before the outcome is looked at, so that a call that did not complete shows its
    // duration as well.
    if (result && result->durationMicros)
        m_last.cells[Duration] = QString::number(*result->durationMicros);
    if (!result) {
        m_last.cells[Code] = error;
        m_last.failed = true;
    } else if (!result->notCompleted.isEmpty()) {
        m_last.cells[Code] =
            QStringLiteral("not completed: %1").arg(result->notCompleted.simplified());
        m_last.failed = true;
    } else if (!result->code) {
        m_last.cells[Code] = QStringLiteral("the entry point is missing");
        m_last.failed = true;
    } else if (call->entry->succeeded(*result->code)) {
        m_last.cells[Code] = result->code == 0
                                 ? QStringLiteral("0 OK")
                                 : QStringLiteral("%1 OK").arg(k4::ResultCodeTitle(*result->code));
    } else {
        // Stays when there is no table of code texts or the table lacks this code.
        QString text = QStringLiteral("failed");
        if (m_codeTexts) {
            const auto known = m_codeTexts->find(*result->code);
            if (known != m_codeTexts->end())
                text = known->second;
        }
        m_last.cells[Code] = QStringLiteral("%1 %2").arg(k4::ResultCodeTitle(*result->code), text);
        m_last.failed = true;
    }
    return m_last;
}

namespace {

// Rows sorted in chunks of this many before they are merged.
constexpr std::size_t kSortChunk = 8192;
constexpr std::int64_t kNoValue = std::numeric_limits<std::int64_t>::min();

// "2026-12-22T10:00:00.123456Z" as microseconds since 1970, for its order; kNoValue when it is
// not of that form.
std::int64_t TimeKey(QByteArrayView time)
{
    if (time.size() < 21 || time[0] != '"')
        return kNoValue;
    const auto number = [&time](qsizetype at, qsizetype digits) -> std::int64_t {
        std::int64_t value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            if (i >= time.size() || time[i] < '0' || time[i] > '9')
                return -1;
            value = value * 10 + (time[i] - '0');
        }
        return value;
    };
    const std::int64_t year = number(1, 4), month = number(6, 2), day = number(9, 2),
                       hour = number(12, 2), minute = number(15, 2), second = number(18, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || minute < 0 || second < 0)
        return kNoValue;
    // Days from the civil date (proleptic Gregorian).
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = y / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    std::int64_t micros = ((days * 24 + hour) * 60 + minute) * 60 + second;
    micros *= 1000000;
    if (time.size() > 21 && time[20] == '.') {
        std::int64_t fraction = 0, scale = 100000;
        for (qsizetype i = 21; i < time.size() && time[i] >= '0' && time[i] <= '9'; ++i) {
            fraction += (time[i] - '0') * scale;
            scale /= 10;
        }
        micros += fraction;
    }
    return micros;
}

// The entry points' names in their alphabetical order, by entry.
std::vector<int> EntryRanks()
{
    std::vector<int> order(std::size(k4::kEntries));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [](int a, int b) { return k4::kEntries[a].name < k4::kEntries[b].name; });
    std::vector<int> ranks(order.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        ranks[std::size_t(order[rank])] = int(rank);
    return ranks;
}

std::int64_t NumberKey(QByteArrayView raw)
{
    bool whole = false;
    const std::int64_t value = raw.toLongLong(&whole);
    return whole ? value : kNoValue;
}

} // namespace

std::int64_t CallTable::sortKey(std::int64_t row)
{
    switch (m_sort.column) {
    case Sequence:
        return NumberKey(k4::JsonMember(m_index.callText(row), "seq"));
    case Time:
        return TimeKey(k4::JsonMember(m_index.callText(row), "time"));
    case EntryPoint: {
        static const std::vector<int> kRanks = EntryRanks();
        const QByteArrayView name = k4::JsonMember(m_index.callText(row), "entry");
        for (std::size_t at = 0; at < std::size(k4::kEntries); ++at) {
            const std::string_view entry = k4::kEntries[at].name;
            if (name.size() == qsizetype(entry.size()) + 2 &&
                name.sliced(1, name.size() - 2) ==
                    QByteArrayView(entry.data(), qsizetype(entry.size())))
                return kRanks[at];
        }
        return kNoValue;
    }
    case Code: {
        // Those without a code first: no result, then missing, then not completed.
        if (!m_index.hasResult(row))
            return kNoValue;
        const QByteArray result = m_index.resultText(row);
        if (!k4::JsonMember(result, "notCompleted").isEmpty())
            return kNoValue + 2;
        const QByteArrayView code = k4::JsonMember(result, "code");
        return code.isEmpty() ? kNoValue + 1 : NumberKey(code);
    }
    case Duration:
        return m_index.hasResult(row)
                   ? NumberKey(k4::JsonMember(m_index.resultText(row), "durationMicros"))
                   : kNoValue;
    case Replayed:
        return m_differences.count(m_index.lineNumber(row) + (m_index.hasResult(row) ? 1 : 0));
    default:
        return kNoValue;
    }
}

bool CallTable::sortBy(int column, Qt::SortOrder order)
{
    if (column == Inputs || column >= kColumns)
        return false;
    m_sortSlices.stop();
    if (m_sort.keysColumn != column) {
        m_sort.keys.clear();
        m_sort.keys.shrink_to_fit();
    }
    m_sort.phase = Sort::Phase::Idle;
    m_sort.column = column;
    m_sort.order = order;
    if (column < 0) {
        // The trace's order again: the filter's rows in it, or no list at all.
        m_sort = {};
        setFilter(m_filter);
        return true;
    }
    if (filtering()) {
        m_sort.pending = true;
        return true;
    }
    startSort();
    return true;
}

void CallTable::startSort()
{
    m_sort.pending = false;
    m_sort.keysColumn = m_sort.column;
    if (m_sort.keys.size() > std::size_t(m_index.rowCount()))
        m_sort.keys.clear();
    if (listed() && !m_rows.empty()) {
        m_sort.rows = m_rows;
    } else {
        m_sort.rows.resize(std::size_t(m_index.rowCount()));
        std::iota(m_sort.rows.begin(), m_sort.rows.end(), 0u);
    }
    m_sort.keys.reserve(std::size_t(m_index.rowCount()));
    m_sort.end = m_index.rowCount();
    m_sort.phase = Sort::Phase::Keys;
    m_sort.at = 0;
    sortSlice();
}

void CallTable::sortSlice()
{
    QElapsedTimer slice;
    slice.start();
    const bool ascending = m_sort.order == Qt::AscendingOrder;
    const std::vector<std::int64_t> &keys = m_sort.keys;
    // Equal keys keep the trace's order, either way.
    const auto before = [&keys, ascending](std::uint32_t a, std::uint32_t b) {
        if (keys[a] != keys[b])
            return ascending ? keys[a] < keys[b] : keys[a] > keys[b];
        return a < b;
    };
    while (slice.elapsed() < kSliceMillis) {
        if (m_sort.phase == Sort::Phase::Keys) {
            // Only what the keys of earlier sorts of this column lack is read.
            const auto end = std::size_t(m_index.rowCount());
            for (int n = 0; n < 256 && m_sort.keys.size() < end; ++n)
                m_sort.keys.push_back(sortKey(std::int64_t(m_sort.keys.size())));
            if (m_sort.keys.size() >= end) {
                m_sort.phase = Sort::Phase::Chunks;
                m_sort.at = 0;
            }
        } else if (m_sort.phase == Sort::Phase::Chunks) {
            auto &rows = m_sort.rows;
            const std::size_t from = std::min(m_sort.at, rows.size());
            const std::size_t to = std::min(from + kSortChunk, rows.size());
            std::sort(rows.begin() + std::ptrdiff_t(from), rows.begin() + std::ptrdiff_t(to),
                      before);
            m_sort.at = to;
            if (to >= rows.size()) {
                m_sort.phase = Sort::Phase::Merge;
                m_sort.width = kSortChunk;
                m_sort.at = 0;
                m_sort.other.resize(rows.size());
            }
        } else if (m_sort.phase == Sort::Phase::Merge) {
            auto &rows = m_sort.rows;
            if (m_sort.width >= rows.size()) {
                break;
            }
            // One pair of runs at a time: the last pass's one merge of all rows takes some
            // milliseconds.
            const std::size_t lo = m_sort.at;
            const std::size_t mid = std::min(lo + m_sort.width, rows.size());
            const std::size_t hi = std::min(lo + 2 * m_sort.width, rows.size());
            std::merge(rows.begin() + std::ptrdiff_t(lo), rows.begin() + std::ptrdiff_t(mid),
                       rows.begin() + std::ptrdiff_t(mid), rows.begin() + std::ptrdiff_t(hi),
                       m_sort.other.begin() + std::ptrdiff_t(lo), before);
            m_sort.at = hi;
            if (hi >= rows.size()) {
                rows.swap(m_sort.other);
                m_sort.width *= 2;
                m_sort.at = 0;
            }
        }
    }
    if (m_sort.phase == Sort::Phase::Merge && m_sort.width >= m_sort.rows.size()) {
        // Rows that a followed trace added meanwhile come after those sorted.
        for (int row = 0; row < rowCount(); ++row) {
            if (const std::int64_t at = traceRow(row); at >= m_sort.end)
                m_sort.rows.push_back(std::uint32_t(at));
        }
        beginResetModel();
        m_rows = std::move(m_sort.rows);
        m_sort.shownColumn = m_sort.column;
        m_sort.rows = {};
        m_sort.other = {};
        m_sort.phase = Sort::Phase::Idle;
        m_last = {};
        endResetModel();
        m_sortSlices.stop();
        Q_EMIT sortFinished();
        return;
    }
    if (!m_sortSlices.isActive())
        m_sortSlices.start();
    Q_EMIT sortProgressed();
}

int CallTable::sortPercent() const
{
    const auto rows = std::max<std::size_t>(1, m_sort.rows.size());
    const auto all = std::max<std::size_t>(1, std::size_t(m_index.rowCount()));
    // Reading the keys is most of the work.
    switch (m_sort.phase) {
    case Sort::Phase::Keys:
        return int(m_sort.keys.size() * 80 / all);
    case Sort::Phase::Chunks:
        return 80 + int(m_sort.at * 10 / rows);
    case Sort::Phase::Merge:
        return 90 + int(std::min<std::size_t>(9, m_sort.width * 9 / rows));
    case Sort::Phase::Idle:
        break;
    }
    return 100;
}

void CallTable::stopSort()
{
    if (!sorting())
        return;
    m_sortSlices.stop();
    m_sort.phase = Sort::Phase::Idle;
    m_sort.rows = {};
    m_sort.other = {};
    // The rows keep the order they have.
    m_sort.column = m_sort.shownColumn;
    Q_EMIT sortFinished();
}

int CallTable::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(listed() ? std::int64_t(m_rows.size()) : m_index.rowCount());
}

int CallTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CallTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Shown &row = shown(traceRow(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return row.cells[index.column()];
    case Qt::BackgroundRole:
        // Tested before the failure, so a row that both failed and differs gets the colour of the
        // difference.
        if (!row.cells[Replayed].isEmpty())
            return QBrush(QColor(255, 214, 153));
        if (row.failed)
            return QBrush(QColor(255, 235, 235));
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Sequence || index.column() == Duration)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant CallTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Numbers the shown rows from 1; under a filter this is not the call's place in the trace.
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const kHeaders[kColumns] = {
        "seq", "time", "entry point", "inputs", "code", "duration µs", "replay: differs"};
    return QString::fromUtf8(kHeaders[section]);
}

QString CallTable::rowsText(const std::vector<int> &rows, bool withHeader)
{
    const auto line = [](const QStringList &fields) {
        return CsvLine(fields, u'\t', u"\n");
    };
    QStringList header;
    for (int column = 0; column < kColumns; ++column)
        header.append(headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    QString text = withHeader ? line(header) : QString();
    for (const int row : rows) {
        const Shown &shownRow = shown(traceRow(row));
        text += line(QStringList(std::begin(shownRow.cells), std::end(shownRow.cells)));
    }
    return text;
}
