#pragma once

#include <string>
#include <vector>

// One whole run of a program, from its start to its exit.
struct ProcessRun {
    double milliseconds = 0;
    double peakMegabytes = 0; // peak resident memory (10^6 bytes)
};

// How a run's peak memory is taken on Linux: by the system at the end (a child's figure is never
// below what the benchmark itself held when it started the child), or by watching the child's
// own peak while it runs (exact, but the end is then seen a little late: no timing).
enum class PeakMemory { AtEnd, Watched };

// Starts the program (given by its path) headless, waits for its end and measures both. Any
// end other than a normal exit with status 0 ends the benchmark, with the program's output.
ProcessRun RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                      PeakMemory peak = PeakMemory::AtEnd);

// The folder of the running executable, where the benchmark's programs and the library lie.
std::string ExecutableFolder();
