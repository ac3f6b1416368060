// Where a k4call session lives and how its ends reach each other, per platform
// (SessionPlace_unix.cpp, SessionPlace_win.cpp): the user's own session folder, a connection
// that only the user who started the session can make, the session's lock, and the detached
// start of its process.
#pragma once

#include "SessionMessages.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace k4::session {

// The folder of the user's sessions, made when missing: k4call/ in the user's runtime folder
// ($XDG_RUNTIME_DIR), else a folder of the user's own in the temporary folder. Closed to others
// (0700) and checked to be the user's own; empty, with `error` saying why, when it is not.
QString SessionFolder(QString &error);

// One end of a connection to or from a session: whole frames out, frames in.
class Channel {
public:
    enum class Got { Frame, Timeout, Closed };

    virtual ~Channel() = default;
    // False when the other end has gone.
    virtual bool send(const std::vector<std::uint8_t> &bytes) = 0;
    // Waits at most `ms` (negative: without end) for the next whole frame.
    virtual Got receive(Frame &frame, int ms) = 0;
    // Reads what has come without waiting; false when the other end has gone.
    virtual bool fill() = 0;
    // A whole frame that has come, taken off.
    bool take(Frame &frame);
    // Waits for a whole frame by looking, without sleeping, for at most `ns`: a peer that
    // answers at once is seen without the wake of a process that slept. False when none came.
    bool look(std::int64_t ns);
    bool broken() const { return m_broken; }

protected:
    std::vector<std::uint8_t> m_in;
    bool m_broken = false;
};

// Connects to the session `name` of the folder. Null with `missing` set when no session process
// answers there, else with `error` saying why.
std::unique_ptr<Channel> ConnectSession(const QString &folder, const QString &name, bool &missing,
                                        QString &error);

// The session's end: the lock that tells it runs, and the place that k4call connects to.
class Listener {
public:
    virtual ~Listener() = default;
    // The next connection that waits, null when none does; `refused` holds why one was refused
    // (another user's), which is told to it and closed.
    virtual std::unique_ptr<Channel> accept(QString &refused) = 0;
};

// Calls `ready` from the event loop whenever something has come on the channel (or a
// connection waits for the listener), while enabled. Destroyed in its own call, it goes once
// control is back in the event loop.
class Watch {
public:
    virtual ~Watch() = default;
    virtual void setEnabled(bool enabled) = 0;
};
std::unique_ptr<Watch> WatchChannel(Channel &channel, std::function<void()> ready);
std::unique_ptr<Watch> WatchListener(Listener &listener, std::function<void()> ready);

// Takes the session's lock and listens; null with `taken` set when another process holds the
// session, else with `error` saying why.
std::unique_ptr<Listener> Listen(const QString &folder, const QString &name, bool &taken,
                                 QString &error);
// Whether a process holds the session's lock now.
bool SessionHeld(const QString &folder, const QString &name);

// Starts `program` with `arguments` detached from the terminal (a session and process group of
// its own, standard input from the null device, output and errors into `log`), and hands back a
// channel on which it writes its first line: how its start went. Null with `error` when it
// cannot be started.
struct StartedProcess {
    std::int64_t processId = 0;
    std::intptr_t readyHandle = -1; // read end of its first line's pipe
};
bool StartDetached(const QString &program, QStringList arguments, const QString &log,
                   StartedProcess &started, QString &error);
// The started process's first line, waited for without end; empty when it ended without one.
std::string ReadyLine(StartedProcess &started);
// The session's process: keeps the handle of its first line from the processes it starts (the
// library host), so that its closing is the end of that line.
void KeepFromChildren(std::intptr_t handle);
// The session's process: writes its first line on the handle it was given and closes it.
void TellReady(std::intptr_t handle, const std::string &line);

#if defined(_WIN32)
// The users whom the session's pipe lets in, by their SIDs, and the user's own SID (what the
// tests hold the access list to).
QStringList PipeAccessList(const QString &folder, const QString &name);
QString OwnUser();
#endif

} // namespace k4::session
