// The host's arguments as it reads them, per platform in CommandLine_unix.cpp and
// CommandLine_win.cpp. Plain C++.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name: UTF-8 on Windows, the system's bytes elsewhere.
std::vector<std::string> CommandLineArguments(int argc, char *argv[]);
