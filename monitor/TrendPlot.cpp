/*
 * Draws the recent numbers of one row of a WatchTable as stepped lines over time. Every paint
 * starts afresh: row() picks the row, its samples are read straight from the watch, both scales
 * are derived from them, and ticks, lines and legend follow in that order. The samples stay with
 * the watch; only the placed texts are kept, for labels().
 */
#include "TrendPlot.h"

#include "WatchTable.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

TrendPlot::TrendPlot(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(140);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

// The number is stored unchecked, since the watch can gain or lose rows later; row() settles at
// each paint whether it exists.
void TrendPlot::setRow(int row)
{
    m_row = row;
    update();
}

// Gives a row that trend() can index unchecked, or -1 when there is none. A stored row out of
// range falls back to the first: 5 in a table of three rows gives 0.
int TrendPlot::row() const
{
    if (!m_watch || m_watch->rowCount() == 0)
        return -1;
    return m_row >= 0 && m_row < m_watch->rowCount() ? m_row : 0;
}

void TrendPlot::paintEvent(QPaintEvent *)
{
    m_labels.clear();
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int tickHeight = metrics.height();
    const QRect plot = rect().adjusted(metrics.horizontalAdvance(QStringLiteral("-1000000")) + 10,
                                       tickHeight + 8, -12, -2 * tickHeight - 8);
    const QColor text = palette().color(QPalette::Text);
    painter.setPen(text);
    painter.drawRect(plot);
    const int shown = row();
    if (shown < 0 || plot.width() < 2 || plot.height() < 2) {
        PaintLabel(painter, m_labels, plot, Qt::AlignCenter, tr("no watch row"));
        return;
    }
    const auto &samples = m_watch->trend(shown);
    const QString call =
        m_watch->data(m_watch->index(shown, WatchTable::Call), Qt::DisplayRole).toString();
    PaintLabel(painter, m_labels, QRect(plot.left(), 4, plot.width(), tickHeight), Qt::AlignLeft,
               tr("row %1, %2: the values read").arg(shown + 1).arg(call));
    std::size_t series = 0;
    double low = 0, high = 0;
    bool any = false;
    for (const WatchTable::TrendSample &sample : samples) {
        series = std::max(series, sample.values.size());
        for (const double value : sample.values) {
            low = any ? std::min(low, value) : value;
            high = any ? std::max(high, value) : value;
            any = true;
        }
    }
    if (!any) {
        PaintLabel(painter, m_labels, plot, Qt::AlignCenter, tr("no value read yet"));
        return;
    }
    // A margin, so that no line runs along the frame.
    const double margin = high > low ? (high - low) / 20 : 1;
    low -= margin;
    high += margin;
    // Seconds before now, from the first sample held.
    const std::int64_t now = m_watch->clockMillis();
    // A value was found above, so front() exists. The floor of one second keeps x() from dividing
    // by zero when the first sample is brand new.
    const double seconds = std::max(1.0, double(now - samples.front().millis) / 1000);
    // Now lies on the right edge: over 20 seconds in a plot 401 pixels wide, a sample 5 seconds
    // old lands 100 pixels left of it.
    const auto x = [&](std::int64_t millis) {
        return plot.right() - double(now - millis) / 1000 / seconds * (plot.width() - 1);
    };
    const auto y = [&](double value) {
        return plot.bottom() - (value - low) / (high - low) * (plot.height() - 1);
    };
    for (const double tick : RoundTicks(low, high, std::max(2, plot.height() / (2 * tickHeight)))) {
        const int at = int(y(tick));
        PaintLeftTick(painter, m_labels, plot, at, TickText(tick));
    }
    const int most =
        std::max(2, plot.width() / (metrics.horizontalAdvance(QStringLiteral("0")) * 8));
    for (const double tick : RoundTicks(-seconds, 0, most)) {
        const int at = int(x(now + std::int64_t(tick * 1000)));
        const QString label = TickText(tick) + QStringLiteral(" s");
        PaintBottomTick(painter, m_labels, plot, at, label, rect());
    }
    PaintAxisTitle(painter, m_labels, plot, tr("seconds before now"));
    // Keeps the two-pixel lines off the frame; the clip is lifted again before the legend.
    painter.setClipRect(plot.adjusted(1, 1, -1, -1));
    for (std::size_t value = 0; value < series; ++value) {
        QPainterPath path;
        bool started = false;
        for (const WatchTable::TrendSample &sample : samples) {
            // Samples may hold different counts of numbers. One that lacks this number is skipped,
            // and the line holds its last value across the gap.
            if (value >= sample.values.size())
                continue;
            const QPointF point(x(sample.millis), y(sample.values[value]));
            // A step: the value held until the next read.
            if (started) {
                path.lineTo(point.x(), path.currentPosition().y());
                path.lineTo(point);
            } else {
                path.moveTo(point);
            }
            started = true;
        }
        painter.setPen(QPen(EntryColour(k4::Entry(value)), 2));
        painter.drawPath(path);
    }
    painter.setClipping(false);
    int legend = plot.top() + 4;
    for (std::size_t value = 0; value < series; ++value) {
        const QString name = series == 1 ? tr("value") : tr("value %1").arg(value + 1);
        painter.fillRect(QRect(plot.right() - 90, legend + 2, tickHeight - 4, tickHeight - 4),
                         EntryColour(k4::Entry(value)));
        painter.setPen(text);
        PaintLabel(painter, m_labels, QRect(plot.right() - 90 + tickHeight, legend, 86, tickHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, name);
        legend += tickHeight + 2;
    }
}
