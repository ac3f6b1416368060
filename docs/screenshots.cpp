// Takes the README's screenshots: the real program against the simulated controller, the main
// window and two dialogs showing what the controller handed back. Run by tools/screenshots.
#include "Controls.h"
#include "Program.h"
#include "RecordingPresenter.h"
#include "TestConnection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

namespace {

void SetText(QWidget &window, const char *name, const QString &text)
{
    Control<QLineEdit>(window, name).setText(text);
}

void Press(QWidget &window, const char *name)
{
    Control<QAbstractButton>(window, name).click();
}

// Waits for the window to be exposed before grabbing it; if that times out, returns false with no
// file written and no line printed. The window is left shown.
bool Save(QWidget &window, const QString &file)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    // Runs the event loop a little longer, so that pending layout and painting are done before the
    // grab.
    QTest::qWait(200);
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // With no argument the pictures go to docs under the current directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(folder);

    // Boxes are confirmed at once, so that the presses run through.
    RecordingPresenter presenter;
    // The presenter and the library are declared before the program that is given them, so both
    // are destroyed after it.
    const auto library = LoadCommunicationLibrary(
        presenter, ChooseLibrary(QApplication::applicationDirPath(), k4::LibraryKind::Simulated));
    if (!library)
        return 1;
    Program program(*library, presenter, k4::LibraryKind::Simulated);
    MainForm &mainForm = program.mainForm();
    bool saved = Save(mainForm, folder + QStringLiteral("/main-window.png"));

    // The main window is pictured before this call, so its picture shows the state before the
    // connection is opened.
    OpenTestConnection(*library);

    QDialog &write = program.form("DB_Write").window(&mainForm);
    SetText(write, "txtblkNr", QStringLiteral("1"));
    SetText(write, "txtAmount", QStringLiteral("16"));
    Press(write, "cmdDBRead");
    write.hide();

    QDialog &read = program.form("DB_Read").window(&mainForm);
    SetText(read, "txtblkNr", QStringLiteral("1"));
    SetText(read, "txtAmount", QStringLiteral("64"));
    Press(read, "cmdDBRead");
    // Save stands to the left of &&, so this picture is still taken when an earlier one failed,
    // and the failure is kept for the exit code.
    saved = Save(read, folder + QStringLiteral("/db-read.png")) && saved;
    read.hide();

    QDialog &diagnostics = program.form("DIAG_BUF").window(&mainForm);
    Press(diagnostics, "IDOK");
    saved = Save(diagnostics, folder + QStringLiteral("/diag-buffer.png")) && saved;
    diagnostics.hide();

    CloseTestConnection(*library);
    return saved ? 0 : 1;
}
