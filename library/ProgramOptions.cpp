#include "ProgramOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Qt's own options of a program with windows (QGuiApplication's and QApplication's), taken out
// of argv by the application object; read here only so that they are not refused.
void AcceptQtWindowOptions(QCommandLineParser &parser)
{
    const char *const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                     "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                     "style", "stylesheet", "qmljsdebugger",
                                     // X11's names of the same, and its own
                                     "display", "geometry", "title", "icon", "name"};
    const char *const flags[] = {"reverse", "widgetcount", "testability",
                                 "nograb",  "dograb",      "sync"};
    // Qt's options have one dash: -platform is one option, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char *name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

[[noreturn]] void PrintAndEnd(std::FILE *out, const QString &text, int status)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    std::fflush(out);
    std::exit(status);
}

} // namespace

void ReadProgramOptions(QCommandLineParser &parser, const ProgramUsage &usage, int &argc,
                        char *argv[])
{
    std::optional<QCoreApplication> own;
    if (!QCoreApplication::instance())
        own.emplace(argc, argv);
    QCoreApplication::setApplicationName(usage.name);
    QCoreApplication::setApplicationVersion(QStringLiteral(K4_VERSION));
    parser.setApplicationDescription(usage.description);
    // Not Qt's help option: it brings --help-all, which would name Qt's options as ours.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    if (usage.windowed)
        AcceptQtWindowOptions(parser);

    const QStringList arguments = QCoreApplication::arguments();
    if (!parser.parse(arguments)) {
        // Qt's own refusal where it is ours too: on Windows a program without a console shows
        // it in a box.
        if (usage.wrongUsageStatus == EXIT_FAILURE)
            parser.process(arguments);
        PrintAndEnd(stderr, usage.name + QStringLiteral(": ") + parser.errorText() + u'\n',
                    usage.wrongUsageStatus);
    }
    if (parser.isSet(version))
        parser.showVersion();
    if (parser.isSet(help)) {
        if (usage.moreHelp.isEmpty())
            parser.showHelp(EXIT_SUCCESS);
        PrintAndEnd(stdout, parser.helpText() + u'\n' + usage.moreHelp, EXIT_SUCCESS);
    }
}
