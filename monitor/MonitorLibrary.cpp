#include "MonitorLibrary.h"

#include "CallIndicator.h"
#include "HostClient.h"
#include "LibraryBinding.h"

#include <QCoreApplication>

std::unique_ptr<CommunicationLibrary> StartMonitorLibrary(MessagePresenter &presenter,
                                                          bool simulator, bool inProcess)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QStringList folders = simulator ? LibraryBinding::simulatorFolders(folder)
                                          : LibraryBinding::searchFolders(folder);
    std::unique_ptr<CommunicationLibrary> library;
    QString failure;
    if (inProcess) {
        LibraryBinding::Outcome outcome = LibraryBinding::load(folders, !simulator);
        library = std::move(outcome.binding);
        failure = outcome.failure;
    } else {
        HostClient::Outcome outcome = HostClient::start(
            HostClient::hostBeside(folder), folders, !simulator, std::make_unique<CallIndicator>());
        library = std::move(outcome.client);
        failure = outcome.failure;
    }
    if (!library) {
        if (!simulator)
            failure += QStringLiteral("\n\nTo try K4 Monitor with the simulated controller "
                                      "instead, start it as: k4monitor --simulator");
        presenter.showWithApplicationTitle(failure);
    }
    return library;
}
