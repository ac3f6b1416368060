#include "DurationHistogram.h"

#include "PlottedCalls.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

int BinOf(std::uint32_t micros)
{
    // Less than a microsecond counts as one, as the plot draws it.
    return int(
        std::floor(std::log10(std::max<double>(1, micros)) * DurationHistogram::kBinsPerDecade));
}

} // namespace

DurationHistogram::DurationHistogram(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(200);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void DurationHistogram::count(const std::vector<std::uint32_t> &calls, std::size_t first,
                              std::size_t end)
{
    m_bins.clear();
    end = std::min(end, calls.size());
    if (first < end) {
        int lowest = BinOf(kMostPlottedMicros), highest = 0;
        for (std::size_t call = first; call < end; ++call) {
            lowest = std::min(lowest, BinOf(PlottedMicros(calls[call])));
            highest = std::max(highest, BinOf(PlottedMicros(calls[call])));
        }
        // From a whole decade to a whole decade.
        m_lowestBin = lowest / kBinsPerDecade * kBinsPerDecade;
        const int top = (highest / kBinsPerDecade + 1) * kBinsPerDecade;
        m_bins.assign(std::size_t(top - m_lowestBin), 0);
        for (std::size_t call = first; call < end; ++call)
            ++m_bins[std::size_t(BinOf(PlottedMicros(calls[call])) - m_lowestBin)];
    }
    update();
}

void DurationHistogram::paintEvent(QPaintEvent *)
{
    m_labels.clear();
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int tickHeight = metrics.height();
    const QRect plot = rect().adjusted(metrics.horizontalAdvance(QStringLiteral("1000000")) + 10, 8,
                                       -12, -2 * tickHeight - 8);
    const QColor text = palette().color(QPalette::Text);
    painter.setPen(text);
    painter.drawRect(plot);
    if (m_bins.empty() || plot.width() < 2 || plot.height() < 2) {
        PaintLabel(painter, m_labels, plot, Qt::AlignCenter, tr("no calls yet"));
        return;
    }
    const std::int64_t most =
        std::max<std::int64_t>(1, *std::max_element(m_bins.begin(), m_bins.end()));
    const auto y = [&](double count) {
        return plot.bottom() - count / double(most) * (plot.height() - 1);
    };
    for (const double tick :
         RoundTicks(0, double(most), std::max(2, plot.height() / (2 * tickHeight)))) {
        const int at = int(std::lround(y(tick)));
        PaintLeftTick(painter, m_labels, plot, at, TickText(tick));
    }
    const double binWidth = double(plot.width()) / double(m_bins.size());
    painter.setBrush(QColor(40, 90, 200));
    for (std::size_t bin = 0; bin < m_bins.size(); ++bin) {
        if (m_bins[bin] == 0)
            continue;
        const double top = y(double(m_bins[bin]));
        painter.drawRect(
            QRectF(plot.left() + binWidth * double(bin), top, binWidth, plot.bottom() - top));
    }
    painter.setBrush(Qt::NoBrush);
    for (std::size_t bin = 0; bin <= m_bins.size(); bin += kBinsPerDecade) {
        const int at = plot.left() + int(binWidth * double(bin));
        const QString label =
            DurationText(std::pow(10.0, double(m_lowestBin + int(bin)) / kBinsPerDecade));
        PaintBottomTick(painter, m_labels, plot, at, label, rect());
    }
    PaintAxisTitle(painter, m_labels, plot,
                   tr("calls per duration (logarithmic bins, 5 a decade)"));
}
