#pragma once

#include "Figures.h"

#include <string>

// One small call through the library host (the tool's own client, messages and wait) against a
// bare ping-pong of the same bytes over a pipe between two processes. Needs the application.
Figure HostRoundTrip(const std::string &executableFolder, int pairs, int warmUps);
