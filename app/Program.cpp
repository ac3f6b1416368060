#include "Program.h"

#include "CallIndicator.h"
#include "DialogRegistry.h"
#include "ModalCallWait.h"
#include "OfferedBuffer.h"
#include "ProgramOptions.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <cstring>

LibraryChoice ChooseLibrary(const QString &executableFolder, k4::LibraryKind controller)
{
    return {
        k4::LibrarySearch::forProgram(executableFolder, controller == k4::LibraryKind::Simulated),
        controller};
}

CommandLine ParseCommandLine(int &argc, char *argv[])
{
    QCommandLineParser parser;
    const k4::LibraryCommandLine library(
        QStringLiteral("K4 Test"), {},
        QStringLiteral("Load exactly the library file <path> instead of looking for the library "
                       "(to compare versions of it); the main window's caption then ends with "
                       "its name."));
    parser.addOptions(library.options());
    const QCommandLineOption &file = library.libraryFile;
    parser.addOption(file);
    k4::ProgramUsage usage;
    usage.name = QStringLiteral("k4test");
    usage.description = QStringLiteral(
        "K4 Test exercises the controller communication library one entry point at a time.");
    usage.windowed = true;
    k4::ReadProgramOptions(parser, usage, argc, argv);
    if (const QString wrong = library.wrongValue(parser); !wrong.isEmpty()) {
        std::fputs(qPrintable(QStringLiteral("k4test: %1\n").arg(wrong)), stderr);
        std::exit(usage.wrongUsageStatus);
    }
    return {parser.isSet(library.simulator) ? k4::LibraryKind::Simulated : k4::LibraryKind::Real,
            parser.value(library.trace),
            parser.isSet(library.inProcess) ? k4::LibraryPlace::InProcess : k4::LibraryPlace::Host,
            parser.value(file)};
}

StartingLibrary::StartingLibrary(const LibraryChoice &choice, const QString &traceFile,
                                 k4::LibraryEvents *events)
    : m_choice(choice)
{
    k4::LibraryStartOptions options;
    options.programFolder = QCoreApplication::applicationDirPath();
    options.search = choice.search;
    options.place = choice.place;
    options.traceFile = traceFile;
    options.tool = QStringLiteral("k4test");
    options.watcher = std::make_unique<CallIndicator>();
    options.wait = std::make_unique<ModalCallWait>();
    options.events = events;
    options.early = true;
    m_started = k4::StartLibrary(std::move(options));
}

k4::CommunicationLibrary *StartingLibrary::library() const
{
    return m_started ? &m_started.calls() : nullptr;
}

bool StartingLibrary::ready(k4::MessagePresenter &presenter)
{
    if (m_started.finish())
        return true;
    // Kept: what was handed the library may still hold it until it ends.
    QString text = m_started.failure;
    // The command on a line of its own, which no width of the box breaks.
    if (m_started.failed == k4::StartedLibrary::Failure::Library &&
        m_choice.controller == k4::LibraryKind::Real)
        text += QStringLiteral("\n\nTo try K4 Test with its simulated controller instead, "
                               "start it as:\nk4test --simulator");
    presenter.showWithApplicationTitle(text);
    return false;
}

std::unique_ptr<k4::CommunicationLibrary> LoadCommunicationLibrary(k4::MessagePresenter &presenter,
                                                                   const LibraryChoice &choice)
{
    StartingLibrary starting(choice);
    return starting.ready(presenter) ? starting.take() : nullptr;
}

int RunK4Test(k4::MessagePresenter &presenter, const LibraryChoice &choice,
              const QString &traceFile)
{
    // Before the library, which it outlives.
    k4::LibraryEvents events;
    events.onHostEnded([&presenter](const k4::LibraryEvents::HostEnded &ended) {
        // An end during a call is told by the call's own box.
        if (ended.outsideCall)
            presenter.showWithApplicationTitle(ended.text);
    });
    // The library host loads the library while the main window is built.
    StartingLibrary starting(choice, traceFile, &events);
    if (!starting.library()) {
        starting.ready(presenter);
        return 1;
    }
    Program program(*starting.library(), presenter, choice.controller, choice.search.file);
    // Its start-up call has waited for the library; one that could not be loaded is told
    // before the main window is shown, and so is a start-up call that did not complete.
    if (!starting.ready(presenter))
        return 1;
    if (program.startupCall().state() == k4::CallResult::State::NotCompleted)
        presenter.showWithApplicationTitle(k4::CallResultText(program.startupCall()));
    program.mainForm().show();
    return QApplication::exec();
}

Program::Program(k4::CommunicationLibrary &library, k4::MessagePresenter &presenter,
                 k4::LibraryKind controller, const QString &libraryFile)
    : m_results(library, presenter)
    , m_services{library, m_results, presenter}
{
    for (const DialogEntry &dialog : DialogRegistry())
        add(dialog.command, dialog.make(m_services));

    m_mainForm = std::make_unique<MainForm>(MenuCommands(), controller, libraryFile);
    // The start-up call, the program's first into the library, after the caption is set and
    // before the window is shown: its result and the text it writes are deliberately not looked
    // at, except whether it completed (RunK4Test tells that before the window opens).
    k4::ErrorTextBuffer buffer{};
    m_startup = library.GetErrorMessage_ex6(0, buffer.offered, buffer.data());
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
