#include "MonitorLibrary.h"

#include "CallIndicator.h"
#include "LibraryStart.h"

#include <QCoreApplication>

std::unique_ptr<CommunicationLibrary> StartMonitorLibrary(MessagePresenter &presenter,
                                                          bool simulator, bool inProcess)
{
    // The one library start of every front end, with the search rules it shares.
    LibraryStartOptions options =
        LibraryStartOptions::forProgram(QCoreApplication::applicationDirPath(), simulator,
                                        inProcess ? LibraryPlace::InProcess : LibraryPlace::Host);
    options.watcher = std::make_unique<CallIndicator>();
    StartedLibrary started = StartLibrary(std::move(options));
    if (!started) {
        QString failure = started.failure;
        if (!simulator)
            failure += QStringLiteral("\n\nTo try K4 Monitor with the simulated controller "
                                      "instead, start it as: k4monitor --simulator");
        presenter.showWithApplicationTitle(failure);
    }
    return std::move(started.library);
}
