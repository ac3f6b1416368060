#include "LibraryBinding.h"
#include "Program.h"
#include "QtMessagePresenter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k4test"));
    QtMessagePresenter presenter;
    return RunK4Test(presenter, LibraryBinding::searchFolders(QApplication::applicationDirPath()));
}
