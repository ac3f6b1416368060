#include "LibraryBinding.h"
#include "Program.h"
#include "QtMessagePresenter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k4test"));

    QtMessagePresenter presenter;
    const auto library = LoadCommunicationLibrary(
        presenter, LibraryBinding::searchFolders(QApplication::applicationDirPath()));
    if (!library)
        return 1;

    Program program(*library, presenter);
    program.mainForm().show();
    return QApplication::exec();
}
