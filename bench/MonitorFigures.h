#pragma once

#include "Figures.h"

#include <string>
#include <vector>

// K4 Monitor's figures, each process of k4bench_monitor beside its floor: a trace of a million
// calls opened to its first screen against parsing every line with Qt's JSON, the peak memory
// with it open, and a watch of 20 rows at 100 ms against the same calls from a bare timer.
std::vector<Figure> MeasureMonitor(const std::string &folder, bool quick, bool open, bool memory,
                                   bool watch);
