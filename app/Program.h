#pragma once

#include "Form.h"
#include "LibraryStart.h"
#include "MainForm.h"
#include "ResultReporting.h"

#include <memory>
#include <vector>

// Where a run looks for its library: the real library in the folders given and then the system's
// search path, or (--simulator) the simulated controller in its own folders only; and where it
// runs (--in-process: in the tool itself).
struct LibraryChoice {
    k4::LibrarySearch search;
    k4::LibraryKind controller = k4::LibraryKind::Real;
    k4::LibraryPlace place = k4::LibraryPlace::Host;
};

// The real library's search from the executable's folder, or the simulated controller's folders
// (the executable's simulator/, then ../lib/k4test/simulator/) without the system's search path.
LibraryChoice ChooseLibrary(const QString &executableFolder, k4::LibraryKind controller);

// K4 Test's command line: --simulator, --library PATH, --trace FILE, --in-process, --help,
// --version, read before the application object (no display needed). --help, --version, an
// unknown option and --library with --simulator end the process there (the usage or the version
// on standard output; an error and exit status 1).
struct CommandLine {
    k4::LibraryKind controller = k4::LibraryKind::Real;
    QString traceFile; // empty: no trace
    k4::LibraryPlace place = k4::LibraryPlace::Host;
    QString libraryFile; // --library; empty: the library is looked for
};
CommandLine ParseCommandLine(int &argc, char *argv[]);

// Loads the library chosen; when it cannot be loaded, says so in one box naming the file and the
// folders searched (for the real library, and how to start with the simulated controller
// instead), and gives nothing.
std::unique_ptr<k4::CommunicationLibrary> LoadCommunicationLibrary(k4::MessagePresenter &presenter,
                                                                   const LibraryChoice &choice);

// The library chosen, started through the shared library start: in the library host it loads
// while the caller goes on building the main window, and its first call waits for it; in this
// process, or with a trace, it is loaded at once.
class StartingLibrary final {
public:
    explicit StartingLibrary(const LibraryChoice &choice, const QString &traceFile = {},
                             k4::LibraryEvents *events = nullptr);
    StartingLibrary(const StartingLibrary &) = delete;
    StartingLibrary &operator=(const StartingLibrary &) = delete;

    // What the dialogs call (the trace around the library); null when it could not be started.
    k4::CommunicationLibrary *library() const;
    // Waits until the library is loaded; when it cannot be, says so in the box that
    // LoadCommunicationLibrary shows and gives false.
    bool ready(k4::MessagePresenter &presenter);
    std::unique_ptr<k4::CommunicationLibrary> take() { return std::move(m_started.library); }

private:
    LibraryChoice m_choice;
    k4::StartedLibrary m_started;
};

// The whole run of K4 Test after the application object exists: opens the trace file when one
// is given, loads the library chosen, shows the main window and runs until it is closed. Without
// a library, or with a trace file that cannot be opened, it returns 1 after the one box that
// explains it. A start-up call that did not complete is told before the main window opens, a
// library host that ends while no call waits in one box at once.
int RunK4Test(k4::MessagePresenter &presenter, const LibraryChoice &choice,
              const QString &traceFile = {});

// One run of K4 Test: the result reporting, every dialog, and the main window whose menu
// commands open them. The dialogs are wired to their commands here and nowhere else.
class Program final {
public:
    // `libraryFile`: the library file the operator named, for the caption; empty when searched.
    Program(k4::CommunicationLibrary &library, k4::MessagePresenter &presenter,
            k4::LibraryKind controller = k4::LibraryKind::Real, const QString &libraryFile = {});
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    MainForm &mainForm() { return *m_mainForm; }
    k4::ResultReporting &results() { return m_results; }
    // The dialog that the named menu command opens.
    Form &form(const char *command);
    // What the start-up call gave back.
    const k4::CallResult &startupCall() const { return m_startup; }

private:
    void add(const char *command, std::unique_ptr<Form> form);

    k4::ResultReporting m_results;
    Services m_services;
    std::vector<std::pair<const char *, std::unique_ptr<Form>>> m_forms;
    k4::CallResult m_startup;
    // Last, so that it goes first, taking the dialog windows it owns (and their controls) along.
    std::unique_ptr<MainForm> m_mainForm;
};
