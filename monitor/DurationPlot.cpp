/*
 * Draws the durations as two lines, the longest and the median per pixel column, on a linear scale
 * that starts at zero. setDurations takes over the list and asks for a repaint; points and scale
 * are worked out again at each paint, so a resize needs no further step. Each pixel column gives
 * at most one point to each line, which bounds the drawing work however long the list is.
 */
#include "DurationPlot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

DurationPlot::DurationPlot(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(160);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void DurationPlot::setDurations(std::vector<std::uint32_t> durations)
{
    m_durations = std::move(durations);
    update();
}

void DurationPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int left = metrics.horizontalAdvance(QStringLiteral("0000000 µs")) + 8;
    const QRect area = rect().adjusted(left, 8, -8, -metrics.height() - 8);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawRect(area);
    const std::vector<std::uint32_t> &values = m_durations;
    if (values.empty() || area.width() < 2) {
        painter.drawText(area, Qt::AlignCenter, tr("no calls yet"));
        return;
    }
    // At least 1 because y() divides by it: durations that are all zero then lie on the bottom
    // line.
    const std::uint32_t most =
        std::max<std::uint32_t>(1, *std::max_element(values.begin(), values.end()));
    painter.drawText(QRect(0, area.top() - metrics.height() / 2, left - 4, metrics.height()),
                     Qt::AlignRight, QStringLiteral("%1 µs").arg(most));
    painter.drawText(QRect(0, area.bottom() - metrics.height() / 2, left - 4, metrics.height()),
                     Qt::AlignRight, QStringLiteral("0 µs"));
    painter.drawText(QRect(area.left(), area.bottom() + 4, area.width(), metrics.height()),
                     Qt::AlignRight, tr("%1 calls in order").arg(values.size()));
    // Pixel rows count downwards, so a value is taken off the bottom edge. With a height of 101
    // and a longest of 200, the value 50 lies 25 pixels above the bottom and 200 lies on the top
    // edge.
    const auto y = [&](std::uint32_t value) {
        return area.bottom() - double(value) / most * (area.height() - 1);
    };
    const int columns = area.width();
    std::vector<std::uint32_t> column;
    QPainterPath longest, median;
    for (int x = 0; x < columns; ++x) {
        // Integer shares of the list: with 1000 values on 400 columns, column 0 takes values 0 and
        // 1, column 1 takes 2 to 4. With fewer values than columns a share would be empty, so it
        // is widened to one value, which neighbouring columns then repeat.
        const std::size_t from = values.size() * std::size_t(x) / std::size_t(columns);
        const std::size_t to =
            std::max(from + 1, values.size() * std::size_t(x + 1) / std::size_t(columns));
        if (from >= values.size())
            break;
        column.assign(values.begin() + std::ptrdiff_t(from),
                      values.begin() + std::ptrdiff_t(std::min(to, values.size())));
        const auto middle = column.begin() + std::ptrdiff_t(column.size() / 2);
        // This reorders its range, hence the copy in `column`: m_durations has to stay in call
        // order. For an even count the upper of the two middle values is taken, the third smallest
        // of four.
        std::nth_element(column.begin(), middle, column.end());
        const std::uint32_t high = *std::max_element(column.begin(), column.end());
        const QPointF top(area.left() + x, y(high)), mid(area.left() + x, y(*middle));
        if (x == 0) {
            longest.moveTo(top);
            median.moveTo(mid);
        } else {
            longest.lineTo(top);
            median.lineTo(mid);
        }
    }
    painter.setPen(QColor(220, 120, 40));
    painter.drawPath(longest);
    painter.setPen(QColor(40, 90, 200));
    painter.drawPath(median);
    painter.drawText(area.adjusted(6, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, tr("median"));
    painter.setPen(QColor(220, 120, 40));
    painter.drawText(area.adjusted(60, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, tr("longest"));
}
