// k4call: one call into the communication library per command line (or per line of a script),
// over the dialogs' binding, number parser and texts; and the replay of a call trace.
#include "CallFrame.h"
#include "CallWords.h"
#include "LibraryInfo.h"
#include "Replay.h"

#include "CallProfiles.h"
#include "CallTrace.h"
#include "LibraryBinding.h"
#include "NameText.h"
#include "ResultReporting.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Exit status: every call succeeded, a call failed, the command line (or a script, or a trace)
// asks for something that cannot be done.
enum Status { kSucceeded = 0, kFailed = 1, kUsage = 2 };

void Print(std::FILE *out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
}

[[noreturn]] void Refuse(const QString &message)
{
    Print(stderr, QStringLiteral("k4call: %1\n").arg(message));
    std::exit(kUsage);
}

std::unique_ptr<CallFrame> FrameOf(const QStringList &words, QString &error)
{
    const k4::EntryInfo *entry = EntryNamed(words.first(), error);
    if (!entry)
        return nullptr;
    auto frame = std::make_unique<CallFrame>(*entry);
    if (!ApplyWords(*frame, words.mid(1), error) || !frame->prepare(error))
        return nullptr;
    return frame;
}

// The script's words of each line: `#` at the start of a word begins a comment; quotes keep
// blanks in a value, as in a shell.
std::vector<std::unique_ptr<CallFrame>> ReadScript(const QString &path)
{
    QFile file;
    const bool opened = path == QStringLiteral("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        Refuse(QStringLiteral("%1: %2").arg(path, file.errorString()));
    std::vector<std::unique_ptr<CallFrame>> frames;
    for (int lineNumber = 1; !file.atEnd(); ++lineNumber) {
        QString line = QString::fromUtf8(file.readLine());
        for (qsizetype at = line.indexOf(u'#'); at >= 0; at = line.indexOf(u'#', at + 1)) {
            if (at == 0 || line[at - 1].isSpace()) {
                line.truncate(at);
                break;
            }
        }
        const QStringList words = QProcess::splitCommand(line);
        if (words.isEmpty())
            continue;
        QString error;
        auto frame = FrameOf(words, error);
        if (!frame)
            Refuse(QStringLiteral("%1, line %2: %3").arg(path).arg(lineNumber).arg(error));
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::unique_ptr<CommunicationLibrary> LoadLibrary(const QString &path, bool simulator)
{
    if (!path.isEmpty()) {
        auto library = NativeLibrary::open(QDir::toNativeSeparators(path).toStdString(), false);
        if (!library)
            Refuse(QStringLiteral("the library %1 cannot be loaded").arg(path));
        return library;
    }
    const QString executableFolder = QCoreApplication::applicationDirPath();
    // The simulated controller lies in folders of its own, as K4 Test looks for it.
    const QStringList folders = simulator ? LibraryBinding::simulatorFolders(executableFolder)
                                          : LibraryBinding::searchFolders(executableFolder);
    LibraryBinding::Outcome outcome = LibraryBinding::load(folders, !simulator);
    if (!outcome.binding)
        Refuse(outcome.failure);
    return std::move(outcome.binding);
}

// The result as the dialogs show it: "OK" and the data, or the failure report's title and the
// library's text for the code.
bool PrintResult(const CallFrame &frame, const CallResult &result, CommunicationLibrary &library)
{
    const k4::EntryInfo &entry = frame.entry();
    const QString name = NameText(entry.name);
    if (result.missingEntryPoint) {
        Print(stdout, name + QStringLiteral(": ") +
                          MissingEntryPointText(result.missingEntryPoint) + u'\n');
        return false;
    }
    if (!entry.succeeded(result.code)) {
        const ErrorTextLookup error = LookUpErrorText(library, result.code);
        Print(stdout, QStringLiteral("%1: %2 %3\n")
                          .arg(name, ResultCodeTitle(result.code),
                               error.lookup.missingEntryPoint
                                   ? MissingEntryPointText(error.lookup.missingEntryPoint)
                                   : error.text));
        return false;
    }
    QString text = name + (result.code == 0 ? QStringLiteral(": OK\n")
                                            : QStringLiteral(": OK, %1 (%2)\n")
                                                  .arg(result.code)
                                                  .arg(ResultCodeTitle(result.code)));
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (param.kind == k4::ParamKind::Result)
            text +=
                QStringLiteral("%1: %2\n").arg(NameText(param.name)).arg(frame.scalar(param.name));
    }
    if (const auto shown = k4::Profile(entry.entry).shown) {
        for (const QString &line : shown(frame))
            text += line + u'\n';
    }
    Print(stdout, text);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
#if defined(_WIN32)
    // The same bytes on every platform: lines end in \n, as the --json lines written past the C
    // library do, also where a program reads them.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("k4call"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes calls into the controller communication library and prints their results as "
        "K4 Test's dialogs show them; replays a call trace and reports what differs.\n"
        "Exit status: 0 every call succeeded (or the replay agrees), 1 a call failed (or the "
        "replay differs), 2 wrong usage, a bad value or no library."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and the entry points."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print JSON Lines (the trace's format) instead."));
    const QCommandLineOption script(
        QStringLiteral("script"),
        QStringLiteral("Make the calls of <file> (- for standard input), one a line, in one "
                       "process; # begins a comment."),
        QStringLiteral("file"));
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Make the calls of the trace <file> again and report what differs."),
        QStringLiteral("file"));
    const QCommandLineOption ignore(
        QStringLiteral("ignore"),
        QStringLiteral("Outputs that the replay does not compare: name or entry.name, "
                       "separated by commas."),
        QStringLiteral("names"));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Append every call to the trace <file>."),
                                   QStringLiteral("file"));
    const QCommandLineOption library(
        QStringLiteral("library"),
        QStringLiteral("Load the library from <path> instead of where K4 Test looks for it."),
        QStringLiteral("path"));
    const QCommandLineOption simulator(QStringLiteral("simulator"),
                                       QStringLiteral("Use the simulated controller."));
    parser.addOptions({help, json, script, replay, ignore, trace, library, simulator});
    const QCommandLineOption libraryInfo = LibraryInfoOption();
    parser.addOption(libraryInfo);
    parser.addPositionalArgument(QStringLiteral("entry"),
                                 QStringLiteral("The entry point, or the beginning of its name."),
                                 QStringLiteral("[ENTRY name=value ...]"));
    if (!parser.parse(QCoreApplication::arguments()))
        Refuse(parser.errorText());
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText() + u'\n' + EntryUsage());
        return kSucceeded;
    }
    const QStringList words = parser.positionalArguments();
    const int modes = int(!words.isEmpty()) + int(parser.isSet(script)) +
                      int(parser.isSet(replay)) + int(parser.isSet(libraryInfo));
    if (modes != 1)
        Refuse(QStringLiteral("give one call, --script FILE, --replay TRACE or --library-info "
                              "(--help tells more)"));
    if (parser.isSet(library) && parser.isSet(simulator))
        Refuse(QStringLiteral("--library and --simulator exclude each other"));
    if (parser.isSet(ignore) && !parser.isSet(replay))
        Refuse(QStringLiteral("--ignore belongs to --replay"));

    // Everything is read and checked before the library is loaded: a bad line makes no call.
    std::optional<std::vector<RecordedCall>> recorded;
    std::vector<std::unique_ptr<CallFrame>> frames;
    if (parser.isSet(replay)) {
        QString error;
        recorded = ReadTrace(parser.value(replay), error);
        if (!recorded)
            Refuse(error);
    } else if (parser.isSet(script)) {
        frames = ReadScript(parser.value(script));
    } else if (!words.isEmpty()) {
        QString error;
        auto frame = FrameOf(words, error);
        if (!frame)
            Refuse(error);
        frames.push_back(std::move(frame));
    }

    std::unique_ptr<QFile> traceFile;
    if (parser.isSet(trace)) {
        QString error;
        traceFile = OpenTraceFile(parser.value(trace), error);
        if (!traceFile)
            Refuse(error);
    }
    const auto loaded = LoadLibrary(parser.value(library), parser.isSet(simulator));
    if (parser.isSet(libraryInfo))
        return PrintLibraryInfo(*loaded, parser.isSet(json), stdout) ? kSucceeded : kFailed;
    CommunicationLibrary *called = loaded.get();
    std::optional<CallTrace> traced;
    if (traceFile)
        called = &traced.emplace(*called, *traceFile);

    if (recorded) {
        const QStringList ignored = parser.value(ignore).split(u',', Qt::SkipEmptyParts);
        return Replay(*called, *recorded, ignored, parser.isSet(json), stdout) ? kSucceeded
                                                                               : kFailed;
    }

    // With --json the trace's own lines are the output.
    QFile standardOutput;
    std::optional<CallTrace> printed;
    if (parser.isSet(json)) {
        std::fflush(stdout);
        if (!standardOutput.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered))
            Refuse(QStringLiteral("standard output cannot be written"));
        called = &printed.emplace(*called, standardOutput);
    }
    bool allSucceeded = true;
    for (const auto &frame : frames) {
        const CallResult result = Dispatch(*called, frame->entry().entry, frame->arguments());
        bool succeeded = !result.missingEntryPoint && frame->entry().succeeded(result.code);
        if (printed) {
            // The failure report's lookup, as the dialogs make it, is among the lines.
            if (!succeeded && !result.missingEntryPoint)
                LookUpErrorText(*called, result.code);
        } else {
            succeeded = PrintResult(*frame, result, *called);
        }
        allSucceeded = allSucceeded && succeeded;
    }
    return allSucceeded ? kSucceeded : kFailed;
}
