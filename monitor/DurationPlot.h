#pragma once

#include "PlotAxes.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The duration of each call over the calls in order, drawn with QPainter on a logarithmic scale
// (so that a median of microseconds shows beside a longest of milliseconds), a colour per entry
// point with its legend: per column of pixels and entry point a line from the shortest to the
// longest call that falls into it. Dragging across it shows the calls dragged over; the right
// button, Esc or back() goes back to the calls shown before. It keeps its own copy: the
// statistics pass goes on filling its figures in a thread of its own.
class DurationPlot final : public QWidget {
    Q_OBJECT

public:
    explicit DurationPlot(QWidget *parent = nullptr);

    // The calls in order, each with its entry point and duration (PlottedCall).
    void setCalls(std::vector<std::uint32_t> calls);
    const std::vector<std::uint32_t> &calls() const { return m_calls; }
    // The calls shown, [first, end): all of them unless zoomed.
    std::pair<std::size_t, std::size_t> shown() const { return {m_first, m_end}; }
    bool zoomed() const { return !m_zooms.empty(); }
    // The texts of the last paint (ticks, units, legend), with their places.
    const std::vector<PlotLabel> &labels() const { return m_labels; }

public Q_SLOTS:
    // Shows the calls shown before the last zoom.
    void back();

Q_SIGNALS:
    void shownChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRect area() const;
    std::size_t callAt(int x) const;

    std::vector<std::uint32_t> m_calls;
    std::size_t m_first = 0, m_end = 0;
    std::vector<std::pair<std::size_t, std::size_t>> m_zooms; // the ranges zoomed from
    std::optional<int> m_dragFrom;
    int m_dragTo = 0;
    std::vector<PlotLabel> m_labels;
};
