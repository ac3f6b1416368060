#pragma once

#include "CallWait.h"
#include "CallWatcher.h"
#include "CommunicationLibrary.h"
#include "LibraryEvents.h"
#include "LibrarySearch.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QCommandLineParser;
class QFile;

namespace k4 {

class CallTrace;
class HostClient;

// Where the library runs: in the library host's process (k4host beside the programs), so that
// none of its faults ends or freezes the program that calls it, or in that program itself.
enum class LibraryPlace { Host, InProcess };

// What a front end (k4test, k4call, the benchmarks) asks of the one library start.
struct LibraryStartOptions {
    QString programFolder; // the folder of the programs: k4host lies there
    LibrarySearch search;  // forProgram(programFolder, simulator), or forFile(--library)
    LibraryPlace place = LibraryPlace::Host;
    QString traceFile; // not empty: every call is appended to it, after the run's line
    QString tool;      // the program, as the run's line names it
    // Told once when a trace line cannot be written (see CallTrace).
    std::function<void(const QString &)> traceWriteFailed;
    std::unique_ptr<CallWatcher> watcher; // shows the waits of the host; may be null
    std::unique_ptr<CallWait> wait;       // waits for the host; null: a BlockingCallWait
    LibraryEvents *events = nullptr;      // may be null, else outlives the library
    int timeoutMs = 0; // in the host: a call that waits longer does not complete; 0 none
    // In the host and without a trace: the host is started and loads the library while the
    // caller goes on; StartedLibrary::finish() (or the first call) waits for it.
    bool early = false;
    // Not null: this library, made and kept alive by the caller (a test's scripted fake, a host
    // it started itself), is started in place of one that `search` finds: only the trace is
    // put around it.
    CommunicationLibrary *given = nullptr;

    // As a program in `programFolder` starts it, with the simulated controller or the real
    // library.
    static LibraryStartOptions forProgram(const QString &programFolder, bool simulator,
                                          LibraryPlace place = LibraryPlace::Host);
};

// The library that a front end calls, started: the library itself (in the host or loaded
// here) and the trace around it, which also hears of a host started again.
struct StartedLibrary {
    enum class Failure { None, Trace, Library };

    StartedLibrary();
    ~StartedLibrary();
    StartedLibrary(StartedLibrary &&) noexcept;
    StartedLibrary &operator=(StartedLibrary &&) noexcept;

    explicit operator bool() const { return failed == Failure::None; }
    // Waits for a library started early; false (with the failure) when it could not be loaded.
    bool finish();
    // What the front end calls: the trace when there is one, else the library.
    CommunicationLibrary &calls() const;

    // The host's events when the front end gave none: the trace's restart lines need them.
    std::unique_ptr<LibraryEvents> ownEvents;
    std::unique_ptr<CommunicationLibrary> library;
    QString path; // the file loaded
    std::unique_ptr<QFile> traceFile;
    std::unique_ptr<CallTrace> trace;
    Failure failed = Failure::None;
    HostClient *loading = nullptr; // started early, not yet waited for
    QString failure; // the trace that cannot be opened, or the file and the folders searched
};

// The options of the library start that every front end takes alike: --simulator, --trace FILE,
// --in-process; `program` is the name that the help gives the program, `withoutTrace` where a
// program that traces its calls anyway puts them when --trace names no file.
struct LibraryCommandLine {
    // `fileText`: what --library does in this program; empty for a program without it (it is
    // then never added, and wrongValue() leaves it alone).
    explicit LibraryCommandLine(const QString &program, const QString &withoutTrace = {},
                                const QString &fileText = {});
    QList<QCommandLineOption> options() const { return {simulator, trace, inProcess}; }
    // What is wrong with their values, as the program's usage error says it ("--trace: the file
    // name is empty": a trace that records nothing; --library with --simulator, or an empty
    // path, which would fall back to the search that --library is there to leave); empty when
    // nothing is.
    QString wrongValue(const QCommandLineParser &parser) const;

    QCommandLineOption simulator;
    QCommandLineOption trace;
    QCommandLineOption inProcess;
    // --library PATH: that file alone (LibrarySearch::forFile), added by the program where it
    // places it among its options.
    QCommandLineOption libraryFile;
    bool offersFile = false;
};

// Opens the trace file when one is asked for, then finds and loads the library by the search's
// rules, in the host or in process; the trace then begins with the run's line and tells each
// host that ended outside a call and was started again.
StartedLibrary StartLibrary(LibraryStartOptions options);

} // namespace k4
