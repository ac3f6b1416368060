#include "ProcessSignals.h"

namespace k4 {

// Windows ends a process by TerminateProcess, which nothing can defer, and limits no file size.
void PrepareProcessSignals(bool) {}

WholeLine::WholeLine() = default;
WholeLine::~WholeLine() = default;

} // namespace k4
