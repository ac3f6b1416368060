#pragma once

#include "LibraryExports.h"

#include <optional>

#include <QCommandLineOption>

#include <cstdio>

// k4call --library-info: the library's file and, per entry point, the name under which it is
// exported, so that a user sees which form of names a DLL has.
QCommandLineOption LibraryInfoOption();

// Prints the listing of what the library exports (none: it was not loaded from a file) to `out`,
// as one JSON object with `json`. True when the library has every entry point.
bool PrintLibraryInfo(const std::optional<k4::LibraryExports> &exports, bool json, std::FILE *out);
