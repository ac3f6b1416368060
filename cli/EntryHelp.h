#pragma once

#include <QString>

namespace k4 {
struct EntryInfo;
}

// One entry point's parameters, a line each: its name and short name, what it takes, and what
// k4call passes when it is not given (what the dialogs pass).
QString EntryHelp(const k4::EntryInfo &entry);
