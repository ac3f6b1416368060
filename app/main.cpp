#include "Program.h"
#include "QtMessagePresenter.h"

#include <QApplication>

#include <string_view>

namespace {

bool AsksForHelp(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h" || argument == "-?")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // The usage needs no display, so it is printed before the application object that does.
    if (AsksForHelp(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("k4test"));
        ParseCommandLine(QCoreApplication::arguments()); // prints it and ends
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k4test"));
    QtMessagePresenter presenter;
    const CommandLine options = ParseCommandLine(QApplication::arguments());
    LibraryChoice choice = ChooseLibrary(QApplication::applicationDirPath(), options.controller);
    choice.place = options.place;
    return RunK4Test(presenter, choice, options.traceFile);
}
