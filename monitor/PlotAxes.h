#pragma once

#include "EntryPoints.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

// What the monitor's plots share: their axes' ticks and units, the colour of each entry point,
// and the texts they painted with their places, which tests and screen readers can read.

// A text painted on a plot and where.
struct PlotLabel {
    QString text;
    QRect place;
};

// A duration for an axis: "9 µs", "250 µs", "1.5 ms", "2 s".
QString DurationText(double micros);
// The powers of ten from `low` to `high` (both above 0), the ticks of a logarithmic axis.
std::vector<double> DecadeTicks(double low, double high);
// Round values between `low` and `high` in steps of 1, 2 or 5 times a power of ten, as many as
// fit in `most`.
std::vector<double> RoundTicks(double low, double high, int most);
// A number for an axis: no fraction where it has none.
QString TickText(double value);
// The colour that stands for the entry point in every plot.
QColor EntryColour(k4::Entry entry);

// Paints the text into the rectangle and keeps it among the labels.
void PaintLabel(QPainter &painter, std::vector<PlotLabel> &labels, const QRect &place, int flags,
                const QString &text);

// A tick at height `at` on the left of the plot with its label, one at `at` along its bottom
// with its label (kept inside the widget's rectangle `bounds`), and the bottom axis's title: each
// text kept among the labels.
void PaintLeftTick(QPainter &painter, std::vector<PlotLabel> &labels, const QRect &plot, int at,
                   const QString &text);
void PaintBottomTick(QPainter &painter, std::vector<PlotLabel> &labels, const QRect &plot, int at,
                     const QString &text, const QRect &bounds);
void PaintAxisTitle(QPainter &painter, std::vector<PlotLabel> &labels, const QRect &plot,
                    const QString &text);
