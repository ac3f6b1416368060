#include "Program.h"

#include "CallIndicator.h"
#include "CallTrace.h"
#include "DialogRegistry.h"
#include "HostClient.h"
#include "LibraryBinding.h"
#include "OfferedBuffer.h"
#include "ProgramOptions.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <cstring>
#include <optional>

LibraryChoice ChooseLibrary(const QString &executableFolder, LibraryKind controller)
{
    if (controller == LibraryKind::Real)
        return {LibraryBinding::searchFolders(executableFolder), true, controller};
    return {LibraryBinding::simulatorFolders(executableFolder), false, controller};
}

CommandLine ParseCommandLine(int &argc, char *argv[])
{
    QCommandLineParser parser;
    const QCommandLineOption simulator(
        QStringLiteral("simulator"),
        QStringLiteral("Talk to the simulated controller that comes with K4 Test instead of "
                       "the real library."));
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Append every call into the library to <file>, as JSON Lines."),
        QStringLiteral("file"));
    const QCommandLineOption inProcess(
        QStringLiteral("in-process"),
        QStringLiteral("Load the library into K4 Test itself rather than into a process of its "
                       "own (for debugging a library: a fault of the library then ends the "
                       "tool)."));
    parser.addOptions({simulator, trace, inProcess});
    ProgramUsage usage;
    usage.name = QStringLiteral("k4test");
    usage.description = QStringLiteral(
        "K4 Test exercises the controller communication library one entry point at a time.");
    usage.windowed = true;
    ReadProgramOptions(parser, usage, argc, argv);
    return {parser.isSet(simulator) ? LibraryKind::Simulated : LibraryKind::Real,
            parser.value(trace),
            parser.isSet(inProcess) ? LibraryPlace::InProcess : LibraryPlace::Host};
}

StartingLibrary::StartingLibrary(const LibraryChoice &choice)
    : m_choice(choice)
{
    if (choice.place == LibraryPlace::InProcess) {
        LibraryBinding::Outcome outcome =
            LibraryBinding::load(choice.folders, choice.systemSearchPath);
        m_library = std::move(outcome.binding);
        m_failure = outcome.failure;
    } else {
        std::unique_ptr<HostClient> host = HostClient::begin(
            HostClient::hostBeside(QCoreApplication::applicationDirPath()), choice.folders,
            choice.systemSearchPath, std::make_unique<CallIndicator>());
        m_host = host.get();
        m_library = std::move(host);
    }
}

bool StartingLibrary::ready(MessagePresenter &presenter)
{
    if (m_host)
        m_failure = m_host->waitUntilReady();
    if (m_library && m_failure.isEmpty())
        return true;
    // Kept: what was handed the library may still hold it until it ends.
    QString text = m_failure;
    // The command on a line of its own, which no width of the box breaks.
    if (m_choice.controller == LibraryKind::Real)
        text += QStringLiteral("\n\nTo try K4 Test with its simulated controller instead, "
                               "start it as:\nk4test --simulator");
    presenter.showWithApplicationTitle(text);
    return false;
}

std::unique_ptr<CommunicationLibrary> LoadCommunicationLibrary(MessagePresenter &presenter,
                                                               const LibraryChoice &choice)
{
    StartingLibrary starting(choice);
    return starting.ready(presenter) ? starting.take() : nullptr;
}

int RunK4Test(MessagePresenter &presenter, const LibraryChoice &choice, const QString &traceFile)
{
    std::unique_ptr<QFile> traceOut;
    if (!traceFile.isEmpty()) {
        QString error;
        traceOut = OpenTraceFile(traceFile, error);
        if (!traceOut) {
            presenter.showWithApplicationTitle(error);
            return 1;
        }
    }
    // The library host loads the library while the main window is built.
    StartingLibrary starting(choice);
    if (!starting.library()) {
        starting.ready(presenter);
        return 1;
    }
    CommunicationLibrary &library = *starting.library();
    // The trace wraps the library that the dialogs are given, so that it sees every call; it
    // holds only calls made into a loaded library, so the load is waited for first.
    std::optional<CallTrace> trace;
    if (traceOut && !starting.ready(presenter))
        return 1;
    if (traceOut) {
        trace.emplace(library, *traceOut, [&presenter](const QString &text) {
            presenter.showWithApplicationTitle(text);
        });
        // The run's first line: who calls which library, where.
        const auto *host = dynamic_cast<const HostClient *>(&library);
        const auto *binding = dynamic_cast<const LibraryBinding *>(&library);
        trace->writeRun({QStringLiteral("k4test"), k4::ProgramVersion(),
                         QDir::toNativeSeparators(host      ? host->path()
                                                  : binding ? binding->path()
                                                            : QString()),
                         choice.place == LibraryPlace::InProcess,
                         QCoreApplication::applicationPid()});
    }
    Program program(trace ? static_cast<CommunicationLibrary &>(*trace) : library, presenter,
                    choice.controller);
    // Its start-up call has waited for the library; one that could not be loaded is told
    // before the main window is shown.
    if (!starting.ready(presenter))
        return 1;
    program.mainForm().show();
    return QApplication::exec();
}

Program::Program(CommunicationLibrary &library, MessagePresenter &presenter, LibraryKind controller)
    : m_results(library, presenter)
    , m_services{library, m_results, presenter}
{
    for (const DialogEntry &dialog : DialogRegistry())
        add(dialog.command, dialog.make(m_services));

    m_mainForm = std::make_unique<MainForm>(controller);
    // The start-up call, the program's first into the library, after the caption is set and
    // before the window is shown: its result and the text it writes are deliberately not looked at.
    ErrorTextBuffer buffer{};
    library.GetErrorMessage_ex6(0, buffer.offered, buffer.data());
    for (auto &[command, form] : m_forms) {
        Form *opened = form.get();
        QObject::connect(&m_mainForm->command(command), &QAction::triggered, m_mainForm.get(),
                         [this, opened] { opened->open(m_mainForm.get()); });
    }
}

Form &Program::form(const char *command)
{
    for (auto &[name, form] : m_forms) {
        if (std::strcmp(name, command) == 0)
            return *form;
    }
    qFatal("no dialog for the command %s", command);
}

void Program::add(const char *command, std::unique_ptr<Form> form)
{
    m_forms.emplace_back(command, std::move(form));
}
