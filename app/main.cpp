#include "LibraryBinding.h"
#include "Program.h"
#include "QtMessagePresenter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k4test"));
    QtMessagePresenter presenter;
    const CommandLine options = ParseCommandLine(QApplication::arguments());
    return RunK4Test(presenter, LibraryBinding::searchFolders(QApplication::applicationDirPath()),
                     true, options.traceFile);
}
