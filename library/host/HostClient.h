#pragma once

#include "CallCause.h"
#include "CallWait.h"
#include "CallWatcher.h"
#include "CommunicationLibrary.h"
#include "HostMessages.h"
#include "HostProcess.h"
#include "LibraryEvents.h"
#include "LibrarySearch.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace k4 {

// The communication library in a process of its own, the library host (k4host). A call is sent
// (send()); its answer, an overrun or the host's end arrive as the host's events, as QProcess's
// do, and a time limit ends the host. call(), the interface's, sends and then waits with the wait
// that the front end installs (CallWait). A call during which the host ends, or in which the
// library wrote beyond what was offered, comes back as not completed with the reason; the next
// call starts a new host.
class HostClient final : public CommunicationLibrary {
public:
    using Answered = std::function<void(const CallResult &)>;

    // Where the client stands with its host.
    enum class State {
        NotRunning, // no host yet, or none could be started
        Starting,   // begun: the host loads the library, its Ready not yet waited for
        Ready,      // the host runs, the library loaded, no call under way
        Calling,    // a call, or the wait for a host's Ready, is under way
        Ended,      // a host ended (or none could be started after it); the next call starts one
    };

    struct Outcome {
        std::unique_ptr<HostClient> client; // null when no library could be loaded
        QString failure;                    // then: why, as the search says it
    };

    // k4host beside the executable (k4host.exe on Windows): in the build and in an installed
    // K4 Test both programs lie in the same folder.
    static QString hostBeside(const QString &executableFolder);

    // Starts the host and has it load the file that the search finds, by its whole path (one
    // that cannot be loaded ends the search, with the loader's reason). `watcher` (may be null)
    // shows the waits; `events` (may be null, else outlives the client) hears of each host started
    // and ended. A wait longer than `timeoutMs` (0: none), the loading's included, ends the host.
    // `wait` (null: a BlockingCallWait) waits for an answer that is not quick.
    static Outcome start(const QString &host, const LibrarySearch &search,
                         std::unique_ptr<CallWatcher> watcher,
                         const LibraryEvents *events = nullptr, int timeoutMs = 0,
                         std::unique_ptr<CallWait> wait = nullptr);
    // start() in two halves, so that the host loads the library while the tool goes on
    // starting: begin() starts the host and returns at once; waitUntilReady() (or the first
    // call) waits for it and gives why the library could not be loaded, empty when it was.
    static std::unique_ptr<HostClient> begin(const QString &host, const LibrarySearch &search,
                                             std::unique_ptr<CallWatcher> watcher,
                                             const LibraryEvents *events = nullptr,
                                             int timeoutMs = 0,
                                             std::unique_ptr<CallWait> wait = nullptr);
    QString waitUntilReady();
    // Starts the host that a later begin() or start() with `host` and the file `search` finds
    // takes over, now: at the top of main, so that the host loads while the tool starts (on Unix
    // a fork costs least while the process is small). One that none takes ends by itself when
    // the tool goes. On Windows, where a start returns at once anyway, it does nothing.
    static void spawnEarly(const QString &host, const LibrarySearch &search);
    // The folder of the running program, also before the application object exists.
    static QString programFolder();

    ~HostClient() override;
    HostClient(const HostClient &) = delete;
    HostClient &operator=(const HostClient &) = delete;

    // The file that the host loaded.
    QString path() const { return m_path; }
    // The name under which the library exports each entry point, empty where it has none.
    const k4::FoundExports &exportNames() const { return m_exportNames; }
    // Whether a host is running now (none after one ended, until the next call).
    bool running() const;
    // The time allowed for each call from now on (0: none), as `timeoutMs` of start().
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }
    // Tells an end of the host that no event loop has told yet (k4call runs none between its
    // calls), so that it comes before what the caller writes of its next call.
    void lookForEnd();
    State state() const { return m_state; }

    // Sends a call and returns; `answered` is called once with its result: at once when no call
    // could be sent or the answer came within the first moments, else from the event that brings
    // it (the host's output, its end, the time limit, handled by the event loop that runs) or
    // from a wait's Waiting::block(). The arguments stay the caller's until then: the outputs
    // are written into them.
    void send(k4::Entry entry, k4::Arguments arguments, Answered answered);

protected:
    CallResult call(k4::Entry entry, k4::Arguments arguments) override;

private:
    struct Frame {
        k4::host::Message kind{};
        QByteArray payload;
    };
    enum class Launch { Loaded, NotLoaded, NoHost, Ended, OtherBuild };

    HostClient(QString host, QString file, std::unique_ptr<CallWatcher> watcher,
               const LibraryEvents *events);

    using Launched = std::function<void(Launch, const QString &why)>;
    using FrameCame = std::function<void(std::optional<Frame>)>;
    // The call under way.
    struct Sent {
        k4::Entry entry{};
        k4::Arguments arguments = nullptr;
        k4::host::Offered offered{};
        Answered answered;
    };

    // The process and its frames (HostClient.cpp).
    Launch startProcess(QString &why);
    // Waits for the Ready of a host started by begin() (`begun`), else starts one first; then
    // tells how it went.
    void launch(bool begun, Launched then);
    Launch takeReady(const std::optional<Frame> &frame, QString &why);
    // Why a host begun could not load the library, from how its launch went.
    void noteStart(Launch launched, const QString &why);
    // The call, once a host runs: sent, and its answer read.
    void issue();
    void answer(const std::optional<Frame> &frame);
    void finish(const CallResult &result);
    CallResult overrunResult(const k4::EntryInfo &entry, const k4::host::Overrun &overrun);
    // The state between calls: Ready while the host runs.
    State idleState() const;
    bool broken() const { return !m_brokenWhy.isEmpty(); }
    // Whether an answer may still come: the host runs, its output is open and understood.
    bool hostMayAnswer() const { return !broken() && !m_outputClosed && running(); }
    std::optional<Frame> takeFrame();
    // An answer that names another call than the one sent: the host is out of step.
    bool answersCall(const Frame &frame, const k4::EntryInfo &entry);
    void breakOff(const QString &why);

    // The wait (HostClientWait.cpp). The host's next frame, looked for a moment and then left to
    // the host's events; `then` gets it, or none when the host ended first.
    void awaitFrame(const QString &what, FrameCame then);
    // Takes what came; ends the step when its frame came or the host ended.
    void advance();
    // The step's time ran out: the host is ended.
    void timeUp();
    // Waits up to `ms` without an event loop for the step under way (CallWait::Waiting::block).
    void blockFor(int ms);
    // Until `over`, each step through the installed wait.
    void waitUntil(const std::function<bool()> &over);

    // How the host ended (HostClientEnd.cpp).
    // Why the host ended (or ends it now when it still runs but cannot be trusted), and forgets
    // it.
    CallCause endCause();
    CallCause howEnded() const;
    // A host that ended while no call waited for it: told at once, and forgotten.
    void noticeEnd();
    void tellEnded(const CallCause &cause, const QString &text, bool outsideCall) const;
    // Ends the host; `why` (when given) is how its end is told.
    void endProcess(std::optional<CallCause> why);
    void forget();

    // What differs per platform (HostClient_unix.cpp, HostClient_win.cpp).
    // Starts the host as the leader of a process group (on Windows the host makes its job)
    // with `tag` in its environment; null, with why, when it cannot be.
    static std::unique_ptr<HostProcess> spawn(const QString &host, const QStringList &arguments,
                                              const QString &tag, QString &why);
    // The host that spawnEarly() started for `host` and `file`, with its tag; null when none.
    static std::unique_ptr<HostProcess> takeEarly(const QString &host, const QString &file,
                                                  QString &tag);
    // Why the host that ended could not be started at all (its file could not be executed);
    // empty when it was.
    static QString startError(const HostProcess &process);
    // The tool goes: the host, its input closed, ends by itself; on Windows it is waited for.
    void letGo();
    static QString newTag();
    static QProcessEnvironment hostEnvironment(const QString &tag);
    // Ends what the host started: its process group and every process that inherited its tag,
    // wherever it went (on Windows the host's job does).
    void endGroup();
    // The environment that marks the host and everything its library starts.
    static QString tagVariable();
    // The signal or exception that ended the host; none when it ended by itself.
    std::optional<CallCause> crash() const;
    // The host's file names are the system's own bytes; on Windows it turns them into UTF-8.
    static QString fileFromHost(const std::string &name);

    QString m_host;
    QString m_file; // the file the search found, empty when none
    QStringList m_arguments;
    std::unique_ptr<CallWatcher> m_watcher;
    std::unique_ptr<CallWait> m_wait = std::make_unique<BlockingCallWait>();
    // The step waited for: its frame, the time it began and what it is; none between steps.
    struct Step {
        QString what;
        QElapsedTimer since;
        FrameCame then;
    };
    std::optional<Step> m_step;
    std::uint64_t m_steps = 0;        // steps begun, so that a wait knows its own from the next
    std::function<void()> m_stepOver; // a wait's, told when the step is over
    QTimer m_advance;                 // the step is moved on from the event loop, never inside
                                      // the process's own signal
    QTimer m_limit;                   // the step's time limit
    std::optional<Sent> m_sent;
    const LibraryEvents *m_events;
    QMetaObject::Connection m_endWatch;
    int m_timeoutMs = 0;
    State m_state = State::NotRunning;
    // The hosts that loaded the library: each after the first is started again.
    int m_hostsStarted = 0;
    std::unique_ptr<HostProcess> m_process;
    qint64 m_group = 0; // the host's process id, which names its process group
    QByteArray m_received;
    bool m_outputClosed = false; // the host's output ended, though the host may still run
    QString m_path;
    k4::FoundExports m_exportNames;
    // Why the client ended the host it runs (the operator, the time limit); none when it did not.
    std::optional<CallCause> m_ending;
    // The host sent what does not fit: it is ended, nothing more from it is read; why (empty:
    // it did not).
    QString m_brokenWhy;
    // Every call sent has a number of its own, which its answer must name.
    std::uint32_t m_callNumber = 0;
    // The entry points of the last call sent and of the one before it: a write into memory lent
    // to a call after it returned is told after that call.
    QString m_lastCall;
    QString m_callBefore;
    // The value of tagVariable() that the running host inherited.
    QString m_tag;
    // Why the host begun could not load the library (HostNotStarted or OtherBuild, with the
    // text); an empty detail when it could.
    CallCause m_startFailure;
    LibrarySearch m_search;
    std::vector<std::uint8_t> m_request;
};

} // namespace k4
