#pragma once

#include "LibraryKind.h"

#include <QMainWindow>

#include <memory>

class QAction;

namespace Ui {
class MainForm;
}

// The start-up window: a menu bar whose commands open the dialogs, under its caption, which says
// when the library is the simulated controller, and ends with the library file's name when the
// operator named the file.
class MainForm final : public QMainWindow {
    Q_OBJECT

public:
    // `libraryFile`: the file the operator named (k4test --library), empty when it was looked for.
    explicit MainForm(k4::LibraryKind controller = k4::LibraryKind::Real,
                      const QString &libraryFile = {}, QWidget *parent = nullptr);
    ~MainForm() override;
    MainForm(const MainForm &) = delete;
    MainForm &operator=(const MainForm &) = delete;

    // The menu command of the given name (Load, DB_Read, ...).
    QAction &command(const char *name) const;

private:
    std::unique_ptr<Ui::MainForm> m_ui;
};
