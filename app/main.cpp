#include "LibraryBinding.h"
#include "Program.h"
#include "QtMessagePresenter.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k4test"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption inProcess(
        QStringLiteral("in-process"),
        QStringLiteral("Load the library into K4 Test itself rather than into its own process "
                       "(for debugging a library; a fault of the library then ends the tool)."));
    parser.addOption(inProcess);
    parser.process(application);
    QtMessagePresenter presenter;
    return RunK4Test(presenter, LibraryBinding::searchFolders(QApplication::applicationDirPath()),
                     true, parser.isSet(inProcess) ? LibraryPlace::InProcess : LibraryPlace::Host);
}
