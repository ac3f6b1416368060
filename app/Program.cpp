#include "Program.h"

#include "CallIndicator.h"
#include "DialogRegistry.h"
#include "OfferedBuffer.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>

#include <cstring>

LibraryChoice ChooseLibrary(const QString &executableFolder, LibraryKind controller)
{
    return {LibrarySearch::forProgram(executableFolder, controller == LibraryKind::Simulated),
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
    return {parser.isSet(library.simulator) ? LibraryKind::Simulated : LibraryKind::Real,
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
    options.tool = QStringLiteral("k4test");
    StartedLibrary started = StartLibrary(std::move(options));
    if (started)
        return started;
    QString text = started.failure;
    if (started.failed == StartedLibrary::Failure::Library &&
        choice.controller == LibraryKind::Real)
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

Program::Program(CommunicationLibrary &library, MessagePresenter &presenter, LibraryKind controller)
    : m_results(library, presenter)
    , m_services{library, m_results, presenter}
{
    for (const DialogEntry &dialog : DialogRegistry())
        add(dialog.command, dialog.make(m_services));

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
