#pragma once

#include "Form.h"
#include "MainForm.h"

#include <QStringList>

#include <memory>
#include <span>
#include <vector>

// One menu command and the dialog that it opens: its name, its caption (& before the underlined
// letter) and the drop-down menu of MainForm.ui that holds it (null: the menu bar itself).
struct DialogEntry {
    const char *command;
    const char *caption;
    const char *menu;
    std::unique_ptr<Form> (*make)(Services services);
};

// The menu of the main window, in the registry's order.
std::vector<MenuCommand> MenuCommands();

// Every dialog of the tool, in the menu's order: the one table that the program, the start-up
// benchmark and the dialog test tables go through. A dialog is added here and nowhere else.
std::span<const DialogEntry> DialogRegistry();

// What a table of dialogs (a test's, a benchmark's) lacks to cover the registry: the commands
// it leaves out and the names in it that are no command; empty when it covers every command.
QString UncoveredCommands(const QStringList &commands);
