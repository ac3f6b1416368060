/*
 * Reduces samples to a median, judges a figure against its target and prints the figures as a
 * table or as JSON lines. The table takes its last column from meetsTarget(), while the JSON
 * carries no verdict.
 */
#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The limit itself still passes. With Excess, a value of 120 over a floor of 20 is judged as 100;
// with a floor of 0 the target limits the value itself.
bool Figure::meetsTarget() const
{
    switch (judged) {
    case Judged::Ratio:
        return ratio() <= target;
    case Judged::Excess:
        return value - floor <= target;
    case Judged::AtMost:
        break;
    }
    return value <= target;
}

// Takes a copy because sorting reorders it. {5, 1, 3} gives 3; {4, 1, 3, 2} gives (2 + 3) / 2 =
// 2.5.
double Median(std::vector<double> samples)
{
    // Without samples there is no middle element to index.
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

void PrintTable(const std::vector<Figure> &figures)
{
    std::printf("%-17s %-52s %11s %11s %7s %13s  %s\n", "figure", "what", "ours", "floor", "ratio",
                "target", "met");
    for (const Figure &figure : figures) {
        char target[32];
        char ratio[32];
        if (figure.judged == Figure::Judged::Ratio) {
            std::snprintf(target, sizeof target, "<= %.2f", figure.target);
            std::snprintf(ratio, sizeof ratio, "%.3f", figure.ratio());
        } else {
            // The unit goes in as an argument, never as part of the format, so a unit of % prints
            // as it is: "<= +5 %". The ratio column then holds the signed difference to the floor.
            std::snprintf(target, sizeof target,
                          figure.judged == Figure::Judged::Excess ? "<= +%g %s" : "<= %g %s",
                          figure.target, figure.unit.c_str());
            std::snprintf(ratio, sizeof ratio, "%+.2f", figure.value - figure.floor);
        }
        std::printf("%-17s %-52s %8.3f %-2s %8.3f %-2s %7s %13s  %s\n", figure.name.c_str(),
                    figure.what.c_str(), figure.value, figure.unit.c_str(), figure.floor,
                    figure.unit.c_str(), ratio, target, figure.meetsTarget() ? "yes" : "NO");
    }
}

void PrintJson(const std::vector<Figure> &figures)
{
    for (const Figure &figure : figures) {
        // Names and units are our own plain identifiers: nothing to escape.
        std::printf("{\"name\": \"%s\", \"value\": %.6g, \"floor\": %.6g, \"ratio\": %.6g, "
                    "\"unit\": \"%s\"}\n",
                    figure.name.c_str(), figure.value, figure.floor, figure.ratio(),
                    figure.unit.c_str());
    }
}

void Fail(const std::string &what)
{
    // Brings out the figures printed so far before the error message.
    std::fflush(stdout);
    std::fprintf(stderr, "k4bench: %s\n", what.c_str());
    std::exit(1);
}
