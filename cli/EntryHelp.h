#pragma once

#include <QString>

#include <vector>

namespace k4 {
struct EntryInfo;
}

// One parameter of an entry point as k4call tells it: the one source of `help ENTRY` at the
// prompt and of `--help ENTRY`.
struct ParameterHelp {
    QString name;
    QString shortName; // empty when it has none
    QString takes;     // what it takes: "S16 from -32768 to 32767", "text in ...", "bytes ..."
    // What k4call passes when it is not given (what the dialogs pass); for bytes that the library
    // fills, how many are offered.
    QString given;
    bool filledByLibrary = false;
};
std::vector<ParameterHelp> ParametersHelp(const k4::EntryInfo &entry);

// `help ENTRY` at the prompt: one entry point's parameters, a line each: its name and short
// name, what it takes, and what k4call passes when it is not given.
QString EntryHelp(const k4::EntryInfo &entry);
