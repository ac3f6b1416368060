#include "ProgramOptions.h"

#include "TraceLines.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace k4 {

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

// Ends the process with `status` after the text, or, when it cannot be written, with the
// program's status for wrong usage after saying so.
[[noreturn]] void PrintAndEnd(std::FILE *out, const QString &text, int status,
                              const ProgramUsage &usage, const QString &what)
{
    const QByteArray bytes = text.toUtf8();
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out) ==
            std::size_t(bytes.size()) &&
        std::fflush(out) == 0)
        std::exit(status);
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    const QByteArray told = QStringLiteral("%1: %2 cannot be written (%3); it lacks %4.\n")
                                .arg(usage.name,
                                     out == stdout ? QStringLiteral("standard output")
                                                   : QStringLiteral("standard error"),
                                     why, what)
                                .toUtf8();
    std::fwrite(told.constData(), 1, std::size_t(told.size()), stderr);
    std::exit(usage.wrongUsageStatus);
}

} // namespace

void ReadProgramOptions(QCommandLineParser &parser, const ProgramUsage &usage, int &argc,
                        char *argv[])
{
    std::optional<QCoreApplication> own;
    if (!QCoreApplication::instance())
        own.emplace(argc, argv);
    QCoreApplication::setApplicationName(usage.name);
    QCoreApplication::setApplicationVersion(k4::ProgramVersion());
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
#if defined(Q_OS_WIN)
    // Qt's own answers, which a windowed program without a console shows in a box.
    if (usage.windowed) {
        if (!parser.parse(arguments))
            parser.process(arguments);
        if (parser.isSet(version))
            parser.showVersion();
        if (parser.isSet(help) && usage.moreHelp.isEmpty())
            parser.showHelp(EXIT_SUCCESS);
    }
#endif
    if (!parser.parse(arguments))
        PrintAndEnd(stderr, usage.name + QStringLiteral(": ") + parser.errorText() + u'\n',
                    usage.wrongUsageStatus, usage, QStringLiteral("the refusal"));
    if (parser.isSet(version))
        PrintAndEnd(stdout, usage.name + u' ' + k4::ProgramVersion() + u'\n', EXIT_SUCCESS, usage,
                    QStringLiteral("the version"));
    if (parser.isSet(help) && usage.topicHelp && !parser.positionalArguments().isEmpty()) {
        QString error;
        const QString text = usage.topicHelp(parser.positionalArguments().first(), error);
        if (!error.isEmpty())
            PrintAndEnd(stderr, usage.name + QStringLiteral(": ") + error + u'\n',
                        usage.wrongUsageStatus, usage, QStringLiteral("the refusal"));
        PrintAndEnd(stdout, text, EXIT_SUCCESS, usage, QStringLiteral("the help"));
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        if (!usage.moreHelp.isEmpty())
            text += u'\n' + usage.moreHelp;
        PrintAndEnd(stdout, text, EXIT_SUCCESS, usage, QStringLiteral("the help"));
    }
}

} // namespace k4
