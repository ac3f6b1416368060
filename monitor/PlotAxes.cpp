#include "PlotAxes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

QString DurationText(double micros)
{
    const auto number = [](double value) {
        return QString::number(value, 'g', 3);
    };
    if (micros >= 1e6)
        return number(micros / 1e6) + QStringLiteral(" s");
    if (micros >= 1e3)
        return number(micros / 1e3) + QStringLiteral(" ms");
    return number(micros) + QStringLiteral(" µs");
}

std::vector<double> DecadeTicks(double low, double high)
{
    std::vector<double> ticks;
    for (double tick = std::pow(10.0, std::ceil(std::log10(low) - 1e-9)); tick <= high * 1.000001;
         tick *= 10)
        ticks.push_back(tick);
    return ticks;
}

std::vector<double> RoundTicks(double low, double high, int most)
{
    std::vector<double> ticks;
    if (!(high > low) || most < 1)
        return ticks;
    // The finest step of 1, 2 or 5 times a power of ten that gives no more than `most` ticks.
    const double power = std::pow(10.0, std::floor(std::log10((high - low) / most)));
    double step = power * 10;
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        const double candidate = factor * power;
        if (std::floor(high / candidate) - std::ceil(low / candidate) + 1 <= most) {
            step = candidate;
            break;
        }
    }
    for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step)
        ticks.push_back(std::abs(tick) < step * 1e-9 ? 0.0 : tick);
    return ticks;
}

QString TickText(double value)
{
    return value == std::floor(value) && std::abs(value) < 1e15 ? QString::number(qint64(value))
                                                                : QString::number(value, 'g', 4);
}

QColor EntryColour(k4::Entry entry)
{
    // Hues a golden angle apart: neighbours in the description never look alike.
    return QColor::fromHsv(int(std::size_t(entry) * 137 % 360), 200, 190);
}

void PaintLabel(QPainter &painter, std::vector<PlotLabel> &labels, const QRect &place, int flags,
                const QString &text)
{
    QRect painted;
    painter.drawText(place, flags, text, &painted);
    labels.push_back({text, painted});
}

void PaintLeftTick(QPainter &painter, std::vector<PlotLabel> &labels, const QRect &plot, int at,
                   const QString &text)
{
    const int height = painter.fontMetrics().height();
    painter.drawLine(plot.left() - 4, at, plot.left(), at);
    PaintLabel(painter, labels, QRect(0, at - height / 2, plot.left() - 6, height),
               Qt::AlignRight | Qt::AlignVCenter, text);
}

void PaintBottomTick(QPainter &painter, std::vector<PlotLabel> &labels, const QRect &plot, int at,
                     const QString &text, const QRect &bounds)
{
    const QFontMetrics metrics = painter.fontMetrics();
    painter.drawLine(at, plot.bottom(), at, plot.bottom() + 4);
    const int width = metrics.horizontalAdvance(text) + 4;
    const int left = std::clamp(at - width / 2, bounds.left(), bounds.right() + 1 - width);
    PaintLabel(painter, labels, QRect(left, plot.bottom() + 5, width, metrics.height()),
               Qt::AlignCenter, text);
}

void PaintAxisTitle(QPainter &painter, std::vector<PlotLabel> &labels, const QRect &plot,
                    const QString &text)
{
    const int height = painter.fontMetrics().height();
    PaintLabel(painter, labels,
               QRect(plot.left(), plot.bottom() + 5 + height, plot.width(), height), Qt::AlignRight,
               text);
}
