#include "HostClient.h"
#include "ProcessSignals.h"
#include "Program.h"
#include "QtMessagePresenter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before any thread: a trace line is never cut by a signal or a limit on the file's size.
    k4::PrepareProcessSignals();
    // Before the application object, which needs a display: the usage, the version and a wrong
    // option need none.
    const CommandLine options = ParseCommandLine(argc, argv);
    const QString folder = k4::HostClient::programFolder();
    LibraryChoice choice = ChooseLibrary(folder, options.controller);
    choice.place = options.place;
    // The file named alone, by the one routine that k4call's --library takes too.
    if (!options.libraryFile.isEmpty())
        choice.search = k4::LibrarySearch::forFile(options.libraryFile);
    // The host loads the library while the application object and the main window are made.
    if (choice.place == k4::LibraryPlace::Host)
        k4::HostClient::spawnEarly(k4::HostClient::hostBeside(folder), choice.search);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k4test"));
    QtMessagePresenter presenter;
    return RunK4Test(presenter, choice, options.traceFile);
}
