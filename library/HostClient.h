#pragma once

#include "CallWatcher.h"
#include "HostMessages.h"
#include "UniformLibrary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

// The communication library in a process of its own, the library host (k4host): each call is
// sent to it and waited for, synchronously for the dialog, while every window keeps painting
// and takes no input. A call during which the host ends, or in which the library wrote beyond
// what was offered, comes back as not completed with the reason; the next call starts a new
// host.
class HostClient final : public UniformLibrary {
public:
    struct Outcome {
        std::unique_ptr<HostClient> client; // null when no library could be loaded
        QString failure;                    // then: why, as LibraryBinding says it
    };

    // k4host beside the executable (k4host.exe on Windows): in the build and in an installed
    // K4 Test both programs lie in the same folder.
    static QString hostBeside(const QString &executableFolder);

    // Starts the host and has it load the library by LibraryBinding's rules: the files that
    // exist in the folders, in order, then the system's search path. `watcher` (may be null)
    // shows the waits.
    static Outcome start(const QString &host, const QStringList &folders, bool systemSearchPath,
                         std::unique_ptr<CallWatcher> watcher);
    // start() in two halves, so that the host loads the library while the tool goes on
    // starting: begin() starts the host and returns at once; waitUntilReady() (or the first
    // call) waits for it and gives why the library could not be loaded, empty when it was.
    static std::unique_ptr<HostClient> begin(const QString &host, const QStringList &folders,
                                             bool systemSearchPath,
                                             std::unique_ptr<CallWatcher> watcher);
    QString waitUntilReady();

    ~HostClient() override;
    HostClient(const HostClient &) = delete;
    HostClient &operator=(const HostClient &) = delete;

    // The file that the host loaded.
    QString path() const { return m_path; }
    // The name under which the library exports each entry point, empty where it has none.
    const k4::FoundExports &exportNames() const { return m_exportNames; }
    // Whether a host is running now (none after one ended, until the next call).
    bool running() const;

protected:
    CallResult call(k4::Entry entry, k4::Arguments arguments) override;

private:
    struct Frame {
        k4::host::Message kind{};
        QByteArray payload;
    };
    enum class Launch { Loaded, NotLoaded, NoHost, Ended };

    HostClient(QString host, QStringList arguments, std::unique_ptr<CallWatcher> watcher);

    Launch startProcess(QString &why);
    Launch launch(QString &why);
    // Waits for the host's next frame; none when the host ended first.
    std::optional<Frame> awaitFrame(const QString &what);
    std::optional<Frame> takeFrame();
    // Why the host ended (or ends it now when it still runs but cannot be trusted).
    QString endReason();
    CallResult overrunResult(const k4::EntryInfo &entry, const k4::host::Overrun &overrun);
    void endProcess(bool byOperator);
    // Ends what the host started: its process group (on Windows the host's job does).
    void endGroup();
    void forget();

    QString m_host;
    QStringList m_arguments;
    std::unique_ptr<CallWatcher> m_watcher;
    std::unique_ptr<QProcess> m_process;
    qint64 m_group = 0; // the host's process id, which names its process group
    QByteArray m_received;
    QString m_path;
    k4::FoundExports m_exportNames;
    bool m_endedByOperator = false;
    // The host sent what does not fit: it is ended, nothing more from it is read.
    bool m_broken = false;
    bool m_inCall = false;
    // Between begin() and waitUntilReady(): the host started (m_begun) and loading.
    bool m_starting = false;
    bool m_begun = false;
    QString m_startFailure;
    QStringList m_folders;
    bool m_systemSearchPath = false;
    std::vector<std::uint8_t> m_request;
};
