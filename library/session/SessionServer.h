#pragma once

#include <QString>

#include <cstdint>

namespace k4::session {

// What the session's process is started with (k4call's hidden --serve-session): the session, the
// library as the k4call that started it asked for it, how long it may stay idle.
struct ServerOptions {
    QString name;
    QString folder;
    bool simulator = false;
    QString file; // --library: that file alone
    int idleSeconds = 30 * 60;
    int timeoutMs = 0;        // for loading the library
    std::intptr_t ready = -1; // where its first line goes: "ok", "taken" or "failed" and why
};

// The session's process: takes the session's lock, listens, loads the library in the library
// host through the shared start, and then makes the calls of one k4call after the other until
// --end, its idle time or a signal ends it. Its exit status: 0, or 1 when it could not start.
int RunSessionServer(const ServerOptions &options);

} // namespace k4::session
