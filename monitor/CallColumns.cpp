// The table of calls' columns: sized to what the first screen shows, sorted by a click on
// their header (in the table's slices, with the progress and Stop of the filter).
#include "CallTable.h"
#include "MonitorWindow.h"
#include "WatchTable.h"
#include "ui_MonitorWindow.h"

#include <QHeaderView>
#include <QStatusBar>

namespace {

// The widest text of a column's format: a time with its fraction, a code with its text.
QString Widest(int column)
{
    switch (column) {
    case CallTable::Time:
        return QStringLiteral("0000-00-00T00:00:00.000000Z");
    case CallTable::Sequence:
        return QStringLiteral("0000000");
    default:
        return {};
    }
}

} // namespace

void MonitorWindow::setUpCallColumns()
{
    QHeaderView &header = *m_ui->tblCalls->horizontalHeader();
    header.setSectionsClickable(true);
    header.setSortIndicatorShown(false);
    connect(&header, &QHeaderView::sectionClicked, this, [this](int column) { sortCalls(column); });
    // Fitted once the first rows are there, and again for each trace shown.
    connect(m_calls, &QAbstractItemModel::modelReset, this, [this] { fitCallColumns(); });
    connect(m_calls, &QAbstractItemModel::rowsInserted, this, [this] { fitCallColumns(); });
    connect(m_calls, &CallTable::sortProgressed, this, [this] { showWork(); });
    connect(m_calls, &CallTable::sortFinished, this, [this] {
        showWork();
        showSortIndicator();
    });
    // The watch's values and codes widen their columns when they need it.
    connect(m_watch, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
                fitWatchColumns(from.row(), to.row());
            });
}

void MonitorWindow::fitCallColumns()
{
    if (m_columnsFitted || m_calls->rowCount() == 0)
        return;
    m_columnsFitted = true;
    QTableView &table = *m_ui->tblCalls;
    const int margin =
        2 * table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) +
        fontMetrics().averageCharWidth() * 2;
    // The view measures the rows it shows (at most a thousand of them).
    for (const int column :
         {CallTable::Sequence, CallTable::Time, CallTable::Code, CallTable::Duration}) {
        const QString title =
            m_calls->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // Room for the header's sort arrow too.
        const int width =
            std::max({static_cast<QAbstractItemView &>(table).sizeHintForColumn(column),
                      fontMetrics().horizontalAdvance(title) + margin * 2,
                      fontMetrics().horizontalAdvance(Widest(column)) + margin});
        table.setColumnWidth(column, width);
    }
}

void MonitorWindow::fitWatchColumns(int from, int to)
{
    QTableView &table = *m_ui->tblWatch;
    // Only the rows that changed are measured: the watch changes a row at each of its calls.
    for (const int column : {WatchTable::Hex, WatchTable::Code}) {
        int width = table.columnWidth(column);
        for (int row = std::max(0, from); row <= std::min(to, m_watch->rowCount() - 1); ++row)
            width = std::max(width, table.sizeHintForIndex(m_watch->index(row, column)).width() +
                                        fontMetrics().averageCharWidth());
        if (width != table.columnWidth(column))
            table.setColumnWidth(column, width);
    }
}

void MonitorWindow::sortCalls(int column)
{
    // A second click turns the order round.
    const Qt::SortOrder order =
        m_calls->sortColumn() == column && m_calls->sortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    if (!m_calls->sortBy(column, order)) {
        statusBar()->showMessage(tr("The inputs are not sorted: filter them instead."));
        return;
    }
    showSortIndicator();
    showWork();
}

void MonitorWindow::showSortIndicator()
{
    QHeaderView &header = *m_ui->tblCalls->horizontalHeader();
    header.setSortIndicatorShown(m_calls->sortColumn() >= 0);
    if (m_calls->sortColumn() >= 0)
        header.setSortIndicator(m_calls->sortColumn(), m_calls->sortOrder());
}
