#pragma once

#include "PlotAxes.h"

#include <QWidget>

#include <vector>

class WatchTable;

// The values that one watch row read, over the last seconds, as an operator watches a counter or
// a timer move: a line per number of the value (up to the watch's kTrendValues), each in its
// own colour with its legend, seconds before now along the bottom. Drawn with QPainter.
class TrendPlot final : public QWidget {
    Q_OBJECT

public:
    explicit TrendPlot(QWidget *parent = nullptr);

    void setWatch(const WatchTable *watch) { m_watch = watch; }
    // The row shown; the first when none is chosen.
    void setRow(int row);
    int row() const;
    const std::vector<PlotLabel> &labels() const { return m_labels; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const WatchTable *m_watch = nullptr;
    int m_row = -1;
    std::vector<PlotLabel> m_labels;
};
