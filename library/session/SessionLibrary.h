// A k4call session from the caller's side: the library that a session's process holds, called
// through its connection. OpenSession starts the session when none runs.
#pragma once

#include "CommunicationLibrary.h"
#include "ExportNames.h"
#include "LibraryEvents.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace k4 {

namespace session {
class Channel;
}

struct SessionOptions {
    QString programFolder;     // the folder of k4call, which starts the session's process
    bool simulator = false;    // --simulator
    QString file;              // --library: that file alone
    int timeoutMs = 0;         // the wait for one's turn, and then each call; 0: none
    int idleSeconds = 30 * 60; // a session started here ends after so long unused
    // Told once, with the k4call that holds the session, when the turn does not come at once.
    std::function<void(std::int64_t holder)> waiting;
    LibraryEvents *events = nullptr; // hears of the session's library host that ended
};

class SessionLibrary final : public CommunicationLibrary {
public:
    ~SessionLibrary() override;

    CallResult call(k4::Entry entry, k4::Arguments arguments) override;
    // Tells an end of the session's library host that has come since the last call, before the
    // caller writes anything of its next call; the first time also one that came before this
    // k4call took its turn.
    void lookForEnd();

    const QString &name() const { return m_name; }
    const QString &path() const { return m_path; }
    const k4::FoundExports &exportNames() const { return m_exportNames; }
    std::int64_t sessionProcessId() const { return m_sessionProcessId; }
    // The library host's process when this k4call took its turn; 0 when none ran then.
    std::int64_t hostProcessId() const { return m_hostProcessId; }

private:
    friend struct SessionOpening;
    SessionLibrary() = default;
    // beforeRun: it ended before this k4call held the session (told, no fault of its calls).
    void tellEnded(const std::string &how, const std::string &text, bool beforeRun);

    std::unique_ptr<session::Channel> m_channel;
    QString m_name;
    QString m_path;
    k4::FoundExports m_exportNames;
    std::int64_t m_sessionProcessId = 0;
    std::int64_t m_hostProcessId = 0;
    std::string m_endedHow, m_endedText; // told at the first lookForEnd()
    LibraryEvents *m_events = nullptr;
    bool m_gone = false;
    std::vector<std::uint8_t> m_request;
    // Each call numbered, and its answer held to the number and the entry point.
    std::uint32_t m_callNumber = 0;
};

struct OpenedSession {
    enum class Failure { None, Usage, Library, Timeout };
    std::unique_ptr<SessionLibrary> library;
    Failure failed = Failure::None;
    QString failure;      // why, as k4call says it
    bool started = false; // this call started the session
};

// The session `name` of this user, started with `options` when none runs; the caller holds it
// (no other k4call's calls come between its own) until the library is destroyed.
OpenedSession OpenSession(const QString &name, const SessionOptions &options);

// --end: ends the session once the calls of the k4call that holds it are done. False, with
// `message` saying why, when none runs (`message` then names its end when it is known).
struct EndedSession {
    bool ended = false;
    bool timedOut = false;
    std::int64_t calls = 0;
    QString message;
};
EndedSession EndSession(const QString &name, int timeoutMs);

} // namespace k4
