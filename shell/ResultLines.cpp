/*
 * Makes a list widget copy several lines at once and append blocks of lines. An event filter on
 * the list catches the copy key before the view handles it.
 */
#include "ResultLines.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

namespace {

// The item view's own Ctrl+C copies only the current line.
class CopySelectedLines final : public QObject {
public:
    explicit CopySelectedLines(QListWidget &list)
        : QObject(&list)
        , m_list(list)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
            return false;
        QModelIndexList rows = m_list.selectionModel()->selectedRows();
        // The selection model promises no row order: lines picked as 5, 2, 3 are copied as 2, 3,
        // 5.
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        QStringList lines;
        lines.reserve(rows.size());
        for (const QModelIndex &row : rows)
            lines << m_list.item(row.row())->text();
        QGuiApplication::clipboard()->setText(lines.join(u'\n'));
        return true;
    }

private:
    QListWidget &m_list;
};

} // namespace

void MakeLinesCopyable(QListWidget &list)
{
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // As a child of the list, the filter is deleted with it.
    list.installEventFilter(new CopySelectedLines(list));
}

void AppendLines(QListWidget &list, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    // The old count is the index of the first new line: after 12 lines, that is item 12.
    const int first = list.count();
    list.addItems(lines);
    list.scrollToItem(list.item(first), QAbstractItemView::PositionAtTop);
}
