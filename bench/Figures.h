#pragma once

#include <string>
#include <vector>

// One figure of the benchmark: our code against its floor, measured in the same run.
struct Figure {
    // How the figure is judged against its target: the ratio to the floor, the excess over it,
    // or the value itself (the floor shown beside it).
    enum class Judged { Ratio, Excess, AtMost };

    std::string name;
    std::string what; // for the table
    double value = 0; // our code (median)
    double floor = 0; // its floor (median)
    std::string unit;
    Judged judged = Judged::Ratio;
    double target = 0; // the largest ratio, excess over the floor, or value, in the unit

    double ratio() const { return floor > 0 ? value / floor : 0; }
    bool meetsTarget() const;
};

double Median(std::vector<double> samples);

// Runs ours and the floor `pairs` times each, alternately and each first in turn, so that a
// drift of the machine weighs on both alike.
template <typename Ours, typename Floor> void Alternate(int pairs, Ours &&ours, Floor &&floor)
{
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            ours();
            floor();
        } else {
            floor();
            ours();
        }
    }
}

// A fixed-width table with the target and whether it is met.
void PrintTable(const std::vector<Figure> &figures);
// One JSON object per line and figure: name, value, floor, ratio, unit.
void PrintJson(const std::vector<Figure> &figures);

// Ends the benchmark with a non-zero status: something broke, which no figure ever does.
[[noreturn]] void Fail(const std::string &what);
