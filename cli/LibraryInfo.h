#pragma once

#include "CommunicationLibrary.h"

#include <QCommandLineOption>

#include <cstdio>

// k4call --library-info: the library's file and, per entry point, the name under which it is
// exported, so that a user sees which form of names a DLL has.
QCommandLineOption LibraryInfoOption();

// Prints the listing to `out`, as one JSON object with `json`. True when the library has every
// entry point.
bool PrintLibraryInfo(const k4::CommunicationLibrary &library, bool json, std::FILE *out);
