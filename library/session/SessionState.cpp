#include "SessionState.h"

#include "SessionMessages.h"
#include "SessionPlace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>

#include <algorithm>

namespace k4::session {

namespace {

#if defined(_WIN32)
constexpr bool kStateWriteRetries = true;
#else
constexpr bool kStateWriteRetries = false;
#endif
constexpr int kStateWritePatienceMs = 3000;

QString Time(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime TimeOf(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

} // namespace

std::optional<SessionState> StateFromText(const QByteArray &bytes)
{
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    SessionState state;
    state.name = object.value(u"name").toString();
    if (!NameProblem(state.name).isEmpty())
        return std::nullopt;
    state.library = object.value(u"library").toString();
    state.processId = object.value(u"pid").toInteger();
    state.hostProcessId = object.value(u"hostPid").toInteger();
    state.started = TimeOf(object.value(u"started"));
    state.lastUse = TimeOf(object.value(u"lastUse"));
    state.calls = object.value(u"calls").toInteger();
    state.heldBy = object.value(u"heldBy").toInteger();
    state.idleSeconds = object.value(u"idleSeconds").toInteger();
    state.endReason = object.value(u"endReason").toString();
    state.ended = TimeOf(object.value(u"ended"));
    return state;
}

QString StatePath(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name + QStringLiteral(".json"));
}

QByteArray StateText(const SessionState &state)
{
    QJsonObject object{{"name", state.name},
                       {"library", state.library},
                       {"pid", state.processId},
                       {"hostPid", state.hostProcessId},
                       {"started", Time(state.started)},
                       {"lastUse", Time(state.lastUse)},
                       {"calls", state.calls},
                       {"heldBy", state.heldBy},
                       {"idleSeconds", state.idleSeconds}};
    if (!state.endReason.isEmpty()) {
        object.insert(QStringLiteral("endReason"), state.endReason);
        object.insert(QStringLiteral("ended"), Time(state.ended));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool WriteState(const QString &folder, const SessionState &state, QString &error)
{
    const QByteArray text = StateText(state);
    // On Windows a file that another process has open (k4call --sessions reading it) cannot
    // be replaced: the write is tried again for a while before it is told as failed.
    QDeadlineTimer patience(kStateWritePatienceMs);
    for (int attempt = 0;; ++attempt) {
        QSaveFile file(StatePath(folder, state.name));
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
            return true;
        error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        if (!kStateWriteRetries || patience.hasExpired())
            return false;
        QThread::msleep(std::min(1 + attempt, 20));
    }
}

std::optional<SessionState> ReadState(const QString &folder, const QString &name)
{
    // Closed at once: on Windows an open file holds up the session's next write of it.
    const QString path = StatePath(folder, name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<SessionState> state = StateFromText(file.read(1 << 20));
    file.close();
    if (!state || state->name != name)
        return std::nullopt;
    if (!state->endReason.isEmpty())
        return state;
    // A session that runs says how it is now.
    bool missing = false;
    QString error;
    if (const std::unique_ptr<Channel> channel = ConnectSession(folder, name, missing, error)) {
        Hello hello;
        hello.purpose = Purpose::Status;
        std::vector<std::uint8_t> bytes;
        Encode(hello, bytes);
        Frame frame;
        if (channel->send(bytes) && channel->receive(frame, 5000) == Channel::Got::Frame &&
            frame.is(Kind::Status)) {
            const auto texts = DecodeTexts(frame, 1);
            if (std::optional<SessionState> now =
                    texts ? StateFromText(QByteArray::fromStdString((*texts)[0])) : std::nullopt)
                return now;
        }
    }
    if (!SessionHeld(folder, name)) {
        state->endReason =
            QStringLiteral("its process (%1) ended without a word").arg(state->processId);
        state->ended = QFileInfo(path).lastModified();
        state->heldBy = 0;
    }
    return state;
}

std::vector<SessionState> ReadStates(const QString &folder)
{
    std::vector<SessionState> states;
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        if (std::optional<SessionState> state = ReadState(folder, file.chopped(5)))
            states.push_back(std::move(*state));
    }
    return states;
}

void RemoveState(const QString &folder, const QString &name)
{
    QFile::remove(StatePath(folder, name));
}

QString NameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("a session needs a name");
    if (name.size() > 64)
        return QStringLiteral("a session's name has at most 64 characters");
    if (name.startsWith(u'.'))
        return QStringLiteral("a session's name does not begin with \".\"");
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_' && c != u'.')
            return QStringLiteral("\"%1\" is no session name: letters, digits, \"-\", \"_\" and "
                                  "\".\" only")
                .arg(name);
    }
    return {};
}

} // namespace k4::session
