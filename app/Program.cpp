#include "Program.h"

#include "CallIndicator.h"
#include "HostClient.h"
#include "LibraryBinding.h"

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

#include <cstring>

std::unique_ptr<CommunicationLibrary> LoadCommunicationLibrary(MessagePresenter &presenter,
                                                               const QStringList &folders,
                                                               bool systemSearchPath,
                                                               LibraryPlace place)
{
    if (place == LibraryPlace::InProcess) {
        LibraryBinding::Outcome outcome = LibraryBinding::load(folders, systemSearchPath);
        if (!outcome.binding)
            presenter.showWithApplicationTitle(outcome.failure);
        return std::move(outcome.binding);
    }
    HostClient::Outcome outcome =
        HostClient::start(HostClient::hostBeside(QCoreApplication::applicationDirPath()), folders,
                          systemSearchPath, std::make_unique<CallIndicator>());
    if (!outcome.client)
        presenter.showWithApplicationTitle(outcome.failure);
    return std::move(outcome.client);
}

int RunK4Test(MessagePresenter &presenter, const QStringList &folders, bool systemSearchPath,
              LibraryPlace place)
{
    const auto library = LoadCommunicationLibrary(presenter, folders, systemSearchPath, place);
    if (!library)
        return 1;
    Program program(*library, presenter);
    program.mainForm().show();
    return QApplication::exec();
}

Program::Program(CommunicationLibrary &library, MessagePresenter &presenter)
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

    m_mainForm = std::make_unique<MainForm>(library);
    for (auto &[command, form] : m_forms) {
        Form *opened = form.get();
        QObject::connect(&m_mainForm->command(command), &QAction::triggered, m_mainForm.get(),
                         [this, opened] { opened->open(m_mainForm.get()); });
    }
}

// The main window goes first, taking the dialog windows it owns with it.
Program::~Program()
{
    m_mainForm.reset();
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
