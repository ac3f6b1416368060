#include "Program.h"

#include "CallIndicator.h"
#include "CallTrace.h"
#include "HostClient.h"
#include "LibraryBinding.h"
#include "OfferedBuffer.h"
#include "ProgramOptions.h"

#include "AG_INFO_FRM.h"
#include "BITTEST_FRM.h"
#include "BST_DIAG_FRM.h"
#include "BST_STAT_FRM.h"
#include "DB_BUCH_FRM.h"
#include "DB_READ_FRM.h"
#include "DB_WRITE_FRM.h"
#include "DIAG_BUF_FRM.h"
#include "FIELD_READ_FRM.h"
#include "FIELD_WRITE_FRM.h"
#include "LOAD_FRM.h"
#include "SETBIT_FRM.h"
#include "UNLOAD_FRM.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

#include <cstring>
#include <optional>

LibraryChoice ChooseLibrary(const QString &executableFolder, ControllerKind controller)
{
    if (controller == ControllerKind::Real)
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
    return {parser.isSet(simulator) ? ControllerKind::Simulated : ControllerKind::Real,
            parser.value(trace),
            parser.isSet(inProcess) ? LibraryPlace::InProcess : LibraryPlace::Host};
}

std::unique_ptr<CommunicationLibrary> LoadCommunicationLibrary(MessagePresenter &presenter,
                                                               const LibraryChoice &choice)
{
    std::unique_ptr<CommunicationLibrary> library;
    QString text;
    if (choice.place == LibraryPlace::InProcess) {
        LibraryBinding::Outcome outcome =
            LibraryBinding::load(choice.folders, choice.systemSearchPath);
        library = std::move(outcome.binding);
        text = outcome.failure;
    } else {
        HostClient::Outcome outcome = HostClient::start(
            HostClient::hostBeside(QCoreApplication::applicationDirPath()), choice.folders,
            choice.systemSearchPath, std::make_unique<CallIndicator>());
        library = std::move(outcome.client);
        text = outcome.failure;
    }
    if (library)
        return library;
    if (choice.controller == ControllerKind::Real)
        // The command on a line of its own, which no width of the box breaks.
        text += QStringLiteral("\n\nTo try K4 Test with its simulated controller instead, "
                               "start it as:\nk4test --simulator");
    presenter.showWithApplicationTitle(text);
    return nullptr;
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
    const auto library = LoadCommunicationLibrary(presenter, choice);
    if (!library)
        return 1;
    // The trace wraps the library that the dialogs are given, so that it sees every call.
    std::optional<CallTrace> trace;
    if (traceOut)
        trace.emplace(*library, *traceOut, [&presenter](const QString &text) {
            presenter.showWithApplicationTitle(text);
        });
    Program program(trace ? static_cast<CommunicationLibrary &>(*trace) : *library, presenter,
                    choice.controller);
    program.mainForm().show();
    return QApplication::exec();
}

Program::Program(CommunicationLibrary &library, MessagePresenter &presenter,
                 ControllerKind controller)
    : m_results(library, presenter)
    , m_services{library, m_results, presenter}
{
    add("Load", std::make_unique<LOAD_FRM>(m_services));
    add("Unload", std::make_unique<UNLOAD_FRM>(m_services));
    add("DB_Read", std::make_unique<DB_READ_FRM>(m_services));
    add("field_read", std::make_unique<FIELD_READ_FRM>(m_services));
    add("DB_Write", std::make_unique<DB_WRITE_FRM>(m_services));
    add("field_write", std::make_unique<FIELD_WRITE_FRM>(m_services));
    add("AGInfo", std::make_unique<AG_INFO_FRM>(m_services));
    add("DB_BUCH", std::make_unique<DB_BUCH_FRM>(m_services));
    add("BST_DIAG", std::make_unique<BST_DIAG_FRM>(m_services));
    add("DIAG_BUF", std::make_unique<DIAG_BUF_FRM>(m_services));
    add("BST_STAT", std::make_unique<BST_STAT_FRM>(m_services));
    add("SetBit", std::make_unique<SETBIT_FRM>(m_services));
    add("BitTest", std::make_unique<BITTEST_FRM>(m_services));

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
