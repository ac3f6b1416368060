#pragma once

#include "LibraryStart.h"
#include "MessagePresenter.h"

// K4 Monitor's command line: the options of the library start that every program takes, its
// --trace with a default of its own, read before the application object.
struct MonitorCommandLine {
    bool simulator = false;
    k4::LibraryPlace place = k4::LibraryPlace::Host;
    QString trace; // empty: NewMonitorTrace()
    QString open;  // a trace to show at the start (k4monitor FILE)
};
MonitorCommandLine ParseMonitorCommandLine(int &argc, char *argv[]);

// Where the monitor's own calls go when --trace names no file: a new file in the folder for
// temporary files, named by the time and the process, kept afterwards (it is evidence).
QString NewMonitorTrace();

// The monitor's library, through the one library start: in a library host of its own by default,
// with the trace of the monitor's own calls (options.traceFile) begun with its run line; a box
// for a trace line that cannot be written. When it cannot be started: one box that says why (for
// the real library, how to try the simulated controller instead), and a library that is false.
k4::StartedLibrary StartMonitorLibrary(k4::MessagePresenter &presenter,
                                       k4::LibraryStartOptions options);
