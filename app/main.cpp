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
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k4test"));
    QtMessagePresenter presenter;
    LibraryChoice choice = ChooseLibrary(QApplication::applicationDirPath(), options.controller);
    choice.place = options.place;
    // The file named alone, by the one routine that k4call's --library takes too.
    if (!options.libraryFile.isEmpty())
        choice.search = k4::LibrarySearch::forFile(options.libraryFile);
    return RunK4Test(presenter, choice, options.traceFile);
}
