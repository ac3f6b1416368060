// K4 Test's own start-up, made exactly as the program makes it, ended once the main window has
// been painted. With --open-every-dialog, each menu command's dialog is opened once through its
// command (and hidden after its first paint, so every window stays alive) before the end; with
// --in-process the library is loaded into this process, as k4test --in-process does.
#include "FirstPaint.h"

#include "DialogRegistry.h"
#include "HostClient.h"
#include "Program.h"
#include "QtMessagePresenter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>

#include <cstring>

namespace {

void OpenEveryDialog(Program &program)
{
    for (const DialogEntry &entry : DialogRegistry()) {
        const char *command = entry.command;
        // The same window the command is about to show, built first so that it can be watched.
        QDialog &dialog = program.form(command).window(&program.mainForm());
        new AfterFirstPaint(dialog, [&dialog] { dialog.hide(); });
        program.mainForm().command(command).trigger(); // returns when the dialog is hidden
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const bool everyDialog = argc > 1 && std::strcmp(argv[1], "--open-every-dialog") == 0;
    const bool inProcess = argc > 1 && std::strcmp(argv[1], "--in-process") == 0;

    // From here on as the program's own main, with --simulator (and --in-process if asked).
    LibraryChoice choice =
        ChooseLibrary(k4::HostClient::programFolder(), k4::LibraryKind::Simulated);
    if (inProcess)
        choice.place = k4::LibraryPlace::InProcess;
    else
        k4::HostClient::spawnEarly(k4::HostClient::hostBeside(k4::HostClient::programFolder()),
                                   choice.search);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k4test"));

    QtMessagePresenter presenter;
    // The host loads the library while the main window is built.
    StartingLibrary starting(choice);
    Program program(*starting.library(), presenter, k4::LibraryKind::Simulated);
    if (!starting.ready(presenter))
        return 1;
    new AfterFirstPaint(program.mainForm(), [&program, everyDialog] {
        if (everyDialog)
            OpenEveryDialog(program);
        QApplication::quit();
    });
    program.mainForm().show();
    return QApplication::exec();
}
