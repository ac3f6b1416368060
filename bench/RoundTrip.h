#pragma once

#include "Figures.h"

#include <string>

// One small call through the library host (the tool's own client, messages and wait) after a
// pause of 1 ms, against a bare 1 KiB ping-pong over a pipe between two processes on one
// processor after the same pause: the machine's own floor for a call into another process.
// Needs the application.
Figure HostCall(const std::string &executableFolder, int pairs, int warmUps);
