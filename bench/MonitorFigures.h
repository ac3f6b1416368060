#pragma once

#include "Figures.h"

#include <string>
#include <vector>

// K4 Monitor's figures, each process of k4bench_monitor beside its floor: a trace of a million
// calls opened to its first screen against parsing every line with Qt's JSON, the peak memory
// with it open, the display filter over it against the same parse, the peak memory of a sort
// by duration, and a watch of 20 rows at 100 ms against the same calls from a bare timer.
struct MonitorWanted {
    bool open = false, memory = false, filter = false, sort = false, watch = false;
};
std::vector<Figure> MeasureMonitor(const std::string &folder, bool quick, MonitorWanted wanted);
