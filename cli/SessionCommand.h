// k4call's sessions on its command line: --session NAME (or K4CALL_SESSION), --end, --sessions,
// --idle, and the hidden options with which k4call runs as a session's process.
#pragma once

#include "SessionLibrary.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <optional>

class QCommandLineParser;

struct SessionCommandLine {
    SessionCommandLine();
    QList<QCommandLineOption> options() const;

    QCommandLineOption session, end, list, idle;
    // k4call as the session's process.
    QCommandLineOption serve, folder, idleSeconds, ready;
};

// What the library options of the command line ask of a session.
struct SessionRequest {
    bool simulator = false;
    QString file;
    int timeoutMs = 0;
    bool json = false;
};

// Runs --serve-session, --sessions and --end, giving k4call's exit status; nothing for any other
// command line.
std::optional<int> RunSessionCommand(const QCommandLineParser &parser,
                                     const SessionCommandLine &options,
                                     const SessionRequest &request);

// The session the calls go through: --session, else K4CALL_SESSION (not for a replay or the
// statistics, which start no shared library); empty for none.
QString SessionName(const QCommandLineParser &parser, const SessionCommandLine &options,
                    bool startsOwnLibrary);
// --idle in seconds (K4CALL_SESSION_IDLE_SECONDS, for the tests, in its place when set); an
// error when it is no whole number of minutes from 1.
int IdleSeconds(const QCommandLineParser &parser, const SessionCommandLine &options,
                QString &error);

// The session for k4call's calls: started with the command line's library options when none
// runs; the wait for its turn is told on standard error.
k4::OpenedSession OpenSessionFor(const QString &name, const SessionRequest &request,
                                 int idleSeconds, k4::LibraryEvents *events);
