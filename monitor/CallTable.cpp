#include "CallTable.h"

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

namespace {

constexpr qsizetype kShownHexDigits = 16;
// What the window may wait for a slice of the filter.
constexpr qint64 kSliceMillis = 20;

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

QString ValuesText(const QJsonObject &values)
{
    QStringList words;
    for (auto it = values.begin(); it != values.end(); ++it)
        words.append(it.key() + u'=' + ValueText(it.value()));
    return words.join(u' ');
}

QString CsvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

CallTable::CallTable(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_filterSlices.setInterval(0);
    connect(&m_filterSlices, &QTimer::timeout, this, [this] { filterSlice(); });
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
    m_passing.clear();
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
    m_passing.clear();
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
        std::vector<std::int64_t> more;
        for (std::int64_t row = before; row < m_index.rowCount(); ++row) {
            if (passes(row))
                more.push_back(row);
        }
        if (!more.empty()) {
            beginInsertRows({}, shownBefore, shownBefore + int(more.size()) - 1);
            m_passing.insert(m_passing.end(), more.begin(), more.end());
            endInsertRows();
        }
    } else if (added > 0) {
        beginInsertRows({}, int(before), int(before + added) - 1);
        endInsertRows();
    }
    if (lastOpen && !m_filter.any())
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
        const QByteArray result = m_filter.display->readsResult() && m_index.hasResult(row)
                                      ? m_index.resultText(row)
                                      : QByteArray();
        if (!m_filter.display->matches({call, result, m_index.runOf(row)}))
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
    beginResetModel();
    m_filter = filter;
    m_passing.clear();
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
    m_filterStopped = true;
    afterFilterSlice();
}

void CallTable::startFilter()
{
    m_filterAt = 0;
    m_filterStopped = false;
    if (m_filter.any())
        testRows(m_passing);
}

void CallTable::testRows(std::vector<std::int64_t> &passing)
{
    QElapsedTimer slice;
    slice.start();
    while (m_filterAt < m_index.rowCount()) {
        if (passes(m_filterAt))
            passing.push_back(m_filterAt);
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
    std::vector<std::int64_t> more;
    testRows(more);
    if (!more.empty()) {
        const int shownBefore = rowCount();
        beginInsertRows({}, shownBefore, shownBefore + int(more.size()) - 1);
        m_passing.insert(m_passing.end(), more.begin(), more.end());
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
}

void CallTable::setDifferences(std::map<std::int64_t, QString> differences)
{
    m_differences = std::move(differences);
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
    return m_filter.any() ? m_passing[std::size_t(row)] : row;
}

QByteArray CallTable::callLine(int row)
{
    return m_index.callText(traceRow(row));
}

QByteArray CallTable::resultLine(int row)
{
    const std::int64_t at = traceRow(row);
    return m_index.hasResult(at) ? m_index.resultText(at) : QByteArray();
}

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

int CallTable::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_filter.any() ? std::int64_t(m_passing.size()) : m_index.rowCount());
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
    if (orientation == Qt::Vertical)
        return section + 1;
    static const char *const kHeaders[kColumns] = {
        "seq", "time", "entry point", "inputs", "code", "duration µs", "replay: differs"};
    return QString::fromUtf8(kHeaders[section]);
}

QString CallTable::rowsText(const std::vector<int> &rows, bool csv, bool withHeader)
{
    const QString separator = csv ? QStringLiteral(",") : QStringLiteral("\t");
    const auto line = [&](const QStringList &fields) {
        QStringList out;
        for (const QString &field : fields)
            out.append(csv ? CsvField(field) : field);
        return out.join(separator) + (csv ? QStringLiteral("\r\n") : QStringLiteral("\n"));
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
