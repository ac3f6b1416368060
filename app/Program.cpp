#include "Program.h"

#include "CallIndicator.h"
#include "OfferedBuffer.h"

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

#include <cstring>

LibraryChoice ChooseLibrary(const QString &executableFolder, ControllerKind controller)
{
    return {LibrarySearch::forProgram(executableFolder, controller == ControllerKind::Simulated),
            controller};
}

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "K4 Test exercises the controller communication library one entry point at a time."));
    parser.addHelpOption();
    const LibraryCommandLine library(QStringLiteral("K4 Test"));
    parser.addOptions(library.options());
    parser.process(arguments);
    return {parser.isSet(library.simulator) ? ControllerKind::Simulated : ControllerKind::Real,
            parser.value(library.trace),
            parser.isSet(library.inProcess) ? LibraryPlace::InProcess : LibraryPlace::Host};
}

namespace {

// The library start as K4 Test makes it; a failure is told in one box.
StartedLibrary StartChosen(MessagePresenter &presenter, const LibraryChoice &choice,
                           const QString &traceFile, LibraryEvents *events)
{
    LibraryStartOptions options;
    options.programFolder = QCoreApplication::applicationDirPath();
    options.search = choice.search;
    options.place = choice.place;
    options.traceFile = traceFile;
    options.traceWriteFailed = [&presenter](const QString &text) {
        presenter.showWithApplicationTitle(text);
    };
    options.watcher = std::make_unique<CallIndicator>();
    options.events = events;
    StartedLibrary started = StartLibrary(std::move(options));
    if (started)
        return started;
    QString text = started.failure;
    if (started.failed == StartedLibrary::Failure::Library &&
        choice.controller == ControllerKind::Real)
        text += QStringLiteral("\n\nTo try K4 Test with its simulated controller instead, "
                               "start it as: k4test --simulator");
    presenter.showWithApplicationTitle(text);
    return started;
}

} // namespace

std::unique_ptr<CommunicationLibrary> LoadCommunicationLibrary(MessagePresenter &presenter,
                                                               const LibraryChoice &choice)
{
    return std::move(StartChosen(presenter, choice, {}, nullptr).library);
}

int RunK4Test(MessagePresenter &presenter, const LibraryChoice &choice, const QString &traceFile)
{
    // Before the library, which it outlives.
    LibraryEvents events;
    events.onHostEnded([&presenter](const LibraryEvents::HostEnded &ended) {
        // An end during a call is told by the call's own box.
        if (ended.outsideCall)
            presenter.showWithApplicationTitle(ended.text);
    });
    const StartedLibrary started = StartChosen(presenter, choice, traceFile, &events);
    if (!started)
        return 1;
    Program program(started.calls(), presenter, choice.controller);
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
    // before the window is shown: its result and the text it writes are deliberately not looked
    // at. A call that did not complete is told before the window opens, as every start-up fault.
    ErrorTextBuffer buffer{};
    const CallResult startup = library.GetErrorMessage_ex6(0, buffer.offered, buffer.data());
    if (!startup.notCompleted.empty())
        presenter.showWithApplicationTitle(QString::fromStdString(startup.notCompleted));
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
