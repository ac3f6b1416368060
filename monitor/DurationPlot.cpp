#include "DurationPlot.h"

#include "NameText.h"
#include "PlottedCalls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A call of less than a microsecond is drawn at 1 µs: the scale is logarithmic.
double Shown(std::uint32_t micros)
{
    return std::max<double>(1, micros);
}

} // namespace

DurationPlot::DurationPlot(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(200);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::ClickFocus);
    setToolTip(tr("Drag across calls to show them; right click or Esc goes back"));
}

void DurationPlot::setCalls(std::vector<std::uint32_t> calls)
{
    m_calls = std::move(calls);
    m_zooms.clear();
    m_first = 0;
    m_end = m_calls.size();
    update();
    Q_EMIT shownChanged();
}

void DurationPlot::back()
{
    if (m_zooms.empty())
        return;
    std::tie(m_first, m_end) = m_zooms.back();
    m_zooms.pop_back();
    update();
    Q_EMIT shownChanged();
}

QRect DurationPlot::area() const
{
    const QFontMetrics metrics(font());
    const int left = metrics.horizontalAdvance(QStringLiteral("100 ms")) + 10;
    return rect().adjusted(left, 8, -12, -2 * metrics.height() - 8);
}

std::size_t DurationPlot::callAt(int x) const
{
    const QRect plot = area();
    const int at = std::clamp(x - plot.left(), 0, plot.width());
    return m_first + (m_end - m_first) * std::size_t(at) / std::size_t(std::max(1, plot.width()));
}

void DurationPlot::paintEvent(QPaintEvent *)
{
    m_labels.clear();
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QRect plot = area();
    const QColor text = palette().color(QPalette::Text);
    painter.setPen(text);
    painter.drawRect(plot);
    if (m_first >= m_end || plot.width() < 2 || plot.height() < 2) {
        PaintLabel(painter, m_labels, plot, Qt::AlignCenter, tr("no calls yet"));
        return;
    }
    std::uint32_t lowest = kMostPlottedMicros, highest = 0;
    for (std::size_t call = m_first; call < m_end; ++call) {
        lowest = std::min(lowest, PlottedMicros(m_calls[call]));
        highest = std::max(highest, PlottedMicros(m_calls[call]));
    }
    // Whole decades, at least one.
    const double low = std::pow(10.0, std::floor(std::log10(Shown(lowest))));
    double high = std::pow(10.0, std::ceil(std::log10(Shown(highest))));
    if (high <= low)
        high = low * 10;
    const double span = std::log10(high) - std::log10(low);
    const auto y = [&](double micros) {
        return plot.bottom() - (std::log10(micros) - std::log10(low)) / span * (plot.height() - 1);
    };
    const int tickHeight = metrics.height();
    for (const double tick : DecadeTicks(low, high)) {
        const int at = int(std::lround(y(tick)));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(plot.left() + 1, at, plot.right() - 1, at);
        painter.setPen(text);
        PaintLeftTick(painter, m_labels, plot, at, DurationText(tick));
    }
    // The calls numbered from 1, as the table numbers its rows.
    const double calls = double(m_end - m_first);
    const int most =
        std::max(2, plot.width() / (metrics.horizontalAdvance(QStringLiteral("0")) * 10));
    for (const double tick : RoundTicks(double(m_first) + 1, double(m_end), most)) {
        const int at = plot.left() + int((tick - 1 - double(m_first)) / calls * plot.width());
        const QString label = TickText(tick);
        PaintBottomTick(painter, m_labels, plot, at, label, rect());
    }
    PaintAxisTitle(painter, m_labels, plot, tr("call (in order; duration on a logarithmic scale)"));

    // Per column and entry point, the shortest and the longest call in it.
    constexpr std::size_t kEntries = k4::kEntryCount;
    const std::size_t columns = std::size_t(plot.width());
    std::vector<std::uint32_t> shortest(columns * kEntries,
                                        std::numeric_limits<std::uint32_t>::max());
    std::vector<std::uint32_t> longest(columns * kEntries, 0);
    std::array<bool, kEntries> present{};
    for (std::size_t call = m_first; call < m_end; ++call) {
        const std::size_t column = (call - m_first) * columns / (m_end - m_first);
        const std::size_t entry = std::min(PlottedEntry(m_calls[call]), kEntries - 1);
        const std::size_t cell = column * kEntries + entry;
        shortest[cell] = std::min(shortest[cell], PlottedMicros(m_calls[call]));
        longest[cell] = std::max(longest[cell], PlottedMicros(m_calls[call]));
        present[entry] = true;
    }
    painter.setClipRect(plot.adjusted(1, 1, -1, -1));
    for (std::size_t entry = 0; entry < kEntries; ++entry) {
        if (!present[entry])
            continue;
        painter.setPen(QPen(EntryColour(k4::Entry(entry)), 2));
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t cell = column * kEntries + entry;
            if (shortest[cell] > longest[cell])
                continue;
            const double x = plot.left() + double(column) + 0.5;
            painter.drawLine(QPointF(x, y(Shown(shortest[cell])) + 1),
                             QPointF(x, y(Shown(longest[cell])) - 1));
        }
    }
    painter.setClipping(false);

    // The legend: each entry point shown, in the description's order.
    int row = plot.top() + 4;
    int widest = 0;
    for (std::size_t entry = 0; entry < kEntries; ++entry) {
        if (present[entry])
            widest =
                std::max(widest, metrics.horizontalAdvance(k4::NameText(k4::kEntries[entry].name)));
    }
    const int legendLeft = plot.right() - widest - tickHeight - 12;
    for (std::size_t entry = 0; entry < kEntries; ++entry) {
        if (!present[entry])
            continue;
        QColor behind = palette().color(QPalette::Base);
        behind.setAlpha(210);
        painter.fillRect(QRect(legendLeft - 2, row - 1, widest + tickHeight + 10, tickHeight + 2),
                         behind);
        painter.fillRect(QRect(legendLeft, row + 2, tickHeight - 4, tickHeight - 4),
                         EntryColour(k4::Entry(entry)));
        painter.setPen(text);
        PaintLabel(painter, m_labels, QRect(legendLeft + tickHeight, row, widest + 4, tickHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, k4::NameText(k4::kEntries[entry].name));
        row += tickHeight + 2;
    }
    if (m_dragFrom) {
        const int from = std::clamp(std::min(*m_dragFrom, m_dragTo), plot.left(), plot.right());
        const int to = std::clamp(std::max(*m_dragFrom, m_dragTo), plot.left(), plot.right());
        QColor band = palette().color(QPalette::Highlight);
        band.setAlpha(70);
        painter.fillRect(QRect(from, plot.top(), to - from, plot.height()), band);
    }
}

void DurationPlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        back();
        return;
    }
    if (event->button() != Qt::LeftButton || m_end - m_first < 2)
        return;
    m_dragFrom = m_dragTo = event->position().toPoint().x();
    update();
}

void DurationPlot::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return;
    m_dragTo = event->position().toPoint().x();
    update();
}

void DurationPlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragFrom || event->button() != Qt::LeftButton)
        return;
    m_dragTo = event->position().toPoint().x();
    const std::size_t first = callAt(std::min(*m_dragFrom, m_dragTo));
    const std::size_t end = callAt(std::max(*m_dragFrom, m_dragTo));
    m_dragFrom.reset();
    update();
    // A click is no drag; two calls at least are shown.
    if (end < first + 2 || (first == m_first && end == m_end))
        return;
    m_zooms.emplace_back(m_first, m_end);
    m_first = first;
    m_end = end;
    Q_EMIT shownChanged();
}

bool DurationPlot::event(QEvent *event)
{
    // Esc goes back here before the window takes it to stop its work.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && zoomed()) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DurationPlot::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && zoomed()) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}
