#pragma once

#include "PlotAxes.h"

#include <QWidget>

#include <cstdint>
#include <vector>

// How many calls took how long: bins of equal width on a logarithmic scale (five a decade),
// drawn with QPainter, for the calls that the duration plot shows.
class DurationHistogram final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBinsPerDecade = 5;

    explicit DurationHistogram(QWidget *parent = nullptr);

    // Counts the calls [first, end) of these (PlottedCall).
    void count(const std::vector<std::uint32_t> &calls, std::size_t first, std::size_t end);
    // The calls in each bin; bin i holds the durations from 10^((lowestBin + i) / 5) µs on.
    const std::vector<std::int64_t> &bins() const { return m_bins; }
    int lowestBin() const { return m_lowestBin; }
    const std::vector<PlotLabel> &labels() const { return m_labels; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<std::int64_t> m_bins;
    int m_lowestBin = 0;
    std::vector<PlotLabel> m_labels;
};
