#pragma once

#include "LibraryStart.h"
#include "MessagePresenter.h"

#include <memory>

// K4 Monitor's command line: the options of the library start that every program takes, its
// --trace with a default of its own, read before the application object.
struct MonitorCommandLine {
    bool simulator = false;
    LibraryPlace place = LibraryPlace::Host;
    QString trace; // empty: NewMonitorTrace()
};
MonitorCommandLine ParseMonitorCommandLine(int &argc, char *argv[]);

// Where the monitor's own calls go when --trace names no file: a new file in the folder for
// temporary files, named by the time and the process, kept afterwards (it is evidence).
QString NewMonitorTrace();

// The monitor's library: through a library host of its own by default, in the monitor itself
// with `inProcess`, the simulated controller with `simulator`, found as K4 Test finds it. Null
// after one box that says why it could not be loaded.
std::unique_ptr<CommunicationLibrary> StartMonitorLibrary(MessagePresenter &presenter,
                                                          bool simulator, bool inProcess);
