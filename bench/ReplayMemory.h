#pragma once

#include "Figures.h"

#include <string>

// The peak memory of `k4call --replay` of a trace of `calls` calls (one connection, then data
// block reads), against a bare Qt reader of the same file line by line.
Figure MeasureReplayMemory(const std::string &folder, long calls);
