#pragma once

#include "Form.h"
#include "MainForm.h"
#include "ResultReporting.h"

#include <QStringList>

#include <memory>
#include <vector>

// Where the library runs: in the library host's process (k4host beside the executable), so that
// none of its faults ends or freezes the tool, or (--in-process) in the tool itself.
enum class LibraryPlace { Host, InProcess };

// Loads the communication library; when it cannot be loaded, says so in one box naming the file
// and the folders searched, and gives nothing.
std::unique_ptr<CommunicationLibrary>
LoadCommunicationLibrary(MessagePresenter &presenter, const QStringList &folders,
                         bool systemSearchPath = true, LibraryPlace place = LibraryPlace::Host);

// The whole run of K4 Test after the application object exists: loads the library from the
// folders (then the system search path), shows the main window and runs until it is closed.
// Without a library it returns 1 after the one box that explains it.
int RunK4Test(MessagePresenter &presenter, const QStringList &folders, bool systemSearchPath = true,
              LibraryPlace place = LibraryPlace::Host);

// One run of K4 Test: the result reporting, every dialog, and the main window whose menu
// commands open them. The dialogs are wired to their commands here and nowhere else.
class Program final {
public:
    Program(CommunicationLibrary &library, MessagePresenter &presenter);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    MainForm &mainForm() { return *m_mainForm; }
    ResultReporting &results() { return m_results; }
    // The dialog that the named menu command opens.
    Form &form(const char *command);

private:
    void add(const char *command, std::unique_ptr<Form> form);

    ResultReporting m_results;
    Services m_services;
    std::vector<std::pair<const char *, std::unique_ptr<Form>>> m_forms;
    std::unique_ptr<MainForm> m_mainForm;
};
