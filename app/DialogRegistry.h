#pragma once

#include "Form.h"

#include <QStringList>

#include <memory>
#include <span>

// One menu command and the dialog that it opens.
struct DialogEntry {
    const char *command;
    std::unique_ptr<Form> (*make)(Services services);
};

// Every dialog of the tool, in the menu's order: the one table that the program, the start-up
// benchmark and the dialog test tables go through. A dialog is added here and nowhere else.
std::span<const DialogEntry> DialogRegistry();

// What a table of dialogs (a test's, a benchmark's) lacks to cover the registry: the commands
// it leaves out and the names in it that are no command; empty when it covers every command.
QString UncoveredCommands(const QStringList &commands);
