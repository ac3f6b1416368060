#pragma once

#include "CommunicationLibrary.h"
#include "ExportNames.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace k4 {

// What the loaded library exports, so that a user sees which form of names a DLL has: its file
// and the name under which each entry point was found, whether the library was loaded into this
// process or by the library host.
struct LibraryExports {
    QString file;
    k4::FoundExports names;
};

// None for a library that was not loaded from a file (a fake, a wrapper).
std::optional<LibraryExports> ExportsOf(const CommunicationLibrary &library);

// Each entry point by its name: the name found, null where the library lacks it.
QJsonObject ExportNamesObject(const k4::FoundExports &names);

// The names that the binding looks for, for a message: "a", "a or b", "a, b or c".
QString NamesLookedFor(const k4::EntryInfo &entry);

} // namespace k4
