// What a session's process tells of itself for `k4call --sessions`: written into the session
// folder (NAME.json) when it starts and at its end with why and when, and told by the process
// itself while it runs. Written whole (a new file renamed into place), so a reader never sees
// half.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace k4::session {

struct SessionState {
    QString name;
    QString library;
    qint64 processId = 0;
    qint64 hostProcessId = 0; // 0: no library host runs now
    QDateTime started;
    QDateTime lastUse; // the last k4call's leaving, or the start
    qint64 calls = 0;
    qint64 heldBy = 0;      // the k4call that holds it now; 0: none
    qint64 idleSeconds = 0; // the idle time after which it ends
    // Once it has ended: why, and when.
    QString endReason;
    QDateTime ended;
};

QString StatePath(const QString &folder, const QString &name);
// The state as the file holds it, and read back; nothing for what is no state.
QByteArray StateText(const SessionState &state);
std::optional<SessionState> StateFromText(const QByteArray &text);
// False, with `error`, when it cannot be written.
bool WriteState(const QString &folder, const SessionState &state, QString &error);
// Every session of the folder that has a state, by name, as its process tells it now when it
// runs. A state that says the session runs while no process holds its lock is read as a
// session whose process has gone.
std::vector<SessionState> ReadStates(const QString &folder);
std::optional<SessionState> ReadState(const QString &folder, const QString &name);
// The state of a session that has ended is shown once: then it is removed.
void RemoveState(const QString &folder, const QString &name);

// A session name: letters, digits, '-', '_' and '.', not begun with '.', at most 64 characters;
// empty when it is one, else why not.
QString NameProblem(const QString &name);

} // namespace k4::session
