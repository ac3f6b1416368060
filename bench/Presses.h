#pragma once

#include "Figures.h"

#include <string>
#include <vector>

struct PressRuns {
    bool dbRead = true, diagBuf = true, growth = true, traced = true, host = true; // the figures
    int pairs = 0;        // timed presses of each kind, ours and floor alternating
    int warmUps = 0;      // untimed presses of each kind before them
    int growthRounds = 0; // rounds of 100 presses on an emptied list
};

// The press and growth figures, measured in this process against the simulator in the simulator
// folder beside executableFolder, and the same press through the library host against it. Needs the
// QApplication. notes receives what the table prints below itself.
std::vector<Figure> MeasurePresses(const std::string &executableFolder, const PressRuns &runs,
                                   std::vector<std::string> &notes);
