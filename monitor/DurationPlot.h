#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

// The duration of each call over the calls in order, drawn with QPainter: per column of pixels
// the longest and the median of the calls that fall into it, on a scale up to the longest. It
// keeps its own copy: the statistics pass goes on filling its figures in a thread of its own.
class DurationPlot final : public QWidget {
    Q_OBJECT

public:
    explicit DurationPlot(QWidget *parent = nullptr);

    void setDurations(std::vector<std::uint32_t> durations);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<std::uint32_t> m_durations;
};
