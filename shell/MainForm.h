#pragma once

#include "LibraryKind.h"

#include <QMainWindow>

#include <memory>
#include <span>

class QAction;

// One command of the menu: its name (the action's object name), its caption with its underlined
// letter after the &, and the drop-down menu of MainForm.ui that holds it (its object name), or
// null for the menu bar itself.
struct MenuCommand {
    const char *name;
    const char *caption;
    const char *menu;
};

namespace Ui {
class MainForm;
}

// The start-up window: a menu bar whose commands open the dialogs, under its caption, which says
// when the library is the simulated controller, and ends with the library file's name when the
// operator named the file. The commands are given in the menu's order; a drop-down menu takes its
// place in the bar where its first command comes.
class MainForm final : public QMainWindow {
    Q_OBJECT

public:
    // `libraryFile`: the file the operator named (k4test --library), empty when it was looked for.
    explicit MainForm(std::span<const MenuCommand> commands,
                      k4::LibraryKind controller = k4::LibraryKind::Real,
                      const QString &libraryFile = {}, QWidget *parent = nullptr);
    ~MainForm() override;
    MainForm(const MainForm &) = delete;
    MainForm &operator=(const MainForm &) = delete;

    // The menu command of the given name (Load, DB_Read, ...).
    QAction &command(const char *name) const;

private:
    std::unique_ptr<Ui::MainForm> m_ui;
};
