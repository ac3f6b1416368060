/*
 * Keeps one constant table whose rows tie a menu command to its caption, its drop-down menu and a
 * function that builds its dialog. The menu's commands and the coverage check both read that table
 * through DialogRegistry(), so a new row reaches both. No dialog is built until a caller invokes a
 * row's make.
 */
#include "DialogRegistry.h"

#include "AG_INFO_FRM.h"
#include "BITTEST_FRM.h"
#include "BST_DIAG_FRM.h"
#include "BST_STAT_FRM.h"
#include "DB_BUCH_FRM.h"
#include "DB_READ_FRM.h"
#include "DB_WRITE_FRM.h"
#include "DIAG_BUF_FRM.h"
#include "FIELD_READ_FRM.h"
#include "FIELD_WRITE_FRM.h"
#include "LOAD_FRM.h"
#include "SETBIT_FRM.h"
#include "UNLOAD_FRM.h"

namespace {

// Gives each dialog class a plain function of the one signature that a row can store; the class
// must derive from Form and be constructible from a Services.
template <typename Dialog> std::unique_ptr<Form> Make(Services services)
{
    return std::make_unique<Dialog>(services);
}

// In the menu's order.
constexpr DialogEntry kDialogs[] = {
    {"Load", "&Load", nullptr, Make<LOAD_FRM>},
    {"Unload", "&Unload", nullptr, Make<UNLOAD_FRM>},
    {"DB_Read", "&DB_Read", "Read", Make<DB_READ_FRM>},
    {"field_read", "&field_read", "Read", Make<FIELD_READ_FRM>},
    {"DB_Write", "&DB_Write", "Write", Make<DB_WRITE_FRM>},
    {"field_write", "&field_write", "Write", Make<FIELD_WRITE_FRM>},
    {"AGInfo", "&AGInfo", nullptr, Make<AG_INFO_FRM>},
    {"DB_BUCH", "&DB_BUCH", nullptr, Make<DB_BUCH_FRM>},
    {"BST_DIAG", "&BST_DIAG", "DIAG", Make<BST_DIAG_FRM>},
    {"DIAG_BUF", "&DIAG_BUF", "DIAG", Make<DIAG_BUF_FRM>},
    {"BST_STAT", "BST_&STAT", "DIAG", Make<BST_STAT_FRM>},
    {"SetBit", "&SetBit", "Bit", Make<SETBIT_FRM>},
    {"BitTest", "&BitTest", "Bit", Make<BITTEST_FRM>},
};

} // namespace

std::span<const DialogEntry> DialogRegistry()
{
    // A view, not a copy: the array has static storage, so the span stays valid for the whole run.
    return kDialogs;
}

std::vector<MenuCommand> MenuCommands()
{
    std::vector<MenuCommand> commands;
    for (const DialogEntry &dialog : DialogRegistry())
        commands.push_back({dialog.command, dialog.caption, dialog.menu});
    return commands;
}

// Compares both ways and by exact case: a list with setbit in place of SetBit gives "no SetBit,
// setbit is no command".
QString UncoveredCommands(const QStringList &commands)
{
    QStringList known;
    for (const DialogEntry &dialog : DialogRegistry())
        known << QString::fromLatin1(dialog.command);
    QStringList uncovered;
    for (const QString &command : known) {
        if (!commands.contains(command))
            uncovered << QStringLiteral("no %1").arg(command);
    }
    for (const QString &command : commands) {
        if (!known.contains(command))
            uncovered << QStringLiteral("%1 is no command").arg(command);
    }
    // An unknown name that the caller lists twice is told once.
    uncovered.removeDuplicates();
    return uncovered.join(QStringLiteral(", "));
}
