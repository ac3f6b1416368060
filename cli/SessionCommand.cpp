#include "SessionCommand.h"
#include "NumberText.h"

#include "SessionPlace.h"
#include "SessionServer.h"
#include "SessionState.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

constexpr int kDefaultIdleMinutes = 30;

void Print(std::FILE *out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    std::fflush(out);
}

QString Span(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString LocalTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// --sessions: each session of this user; one that has ended is shown once, with why and when.
int ListSessions(bool json)
{
    QString error;
    const QString folder = k4::session::SessionFolder(error);
    if (folder.isEmpty()) {
        Print(stderr, QStringLiteral("k4call: %1\n").arg(error));
        return 2;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString text;
    for (const k4::session::SessionState &state : k4::session::ReadStates(folder)) {
        const bool ended = !state.endReason.isEmpty();
        const qint64 idle = state.heldBy > 0 ? 0 : state.lastUse.secsTo(now);
        if (json) {
            QJsonObject object{{"session", state.name},
                               {"library", state.library},
                               {"pid", state.processId},
                               {"started", state.started.toString(Qt::ISODateWithMs)},
                               {"calls", state.calls}};
            if (ended) {
                object.insert(QStringLiteral("ended"), state.ended.toString(Qt::ISODateWithMs));
                object.insert(QStringLiteral("endReason"), state.endReason);
            } else {
                object.insert(QStringLiteral("hostPid"), state.hostProcessId);
                object.insert(QStringLiteral("idleSeconds"), idle);
                object.insert(QStringLiteral("idleLimitSeconds"), state.idleSeconds);
                if (state.heldBy > 0)
                    object.insert(QStringLiteral("heldBy"), state.heldBy);
            }
            text += QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n';
        } else {
            text += QStringLiteral("%1\n  library  %2\n  process  %3%4\n  started  %5\n  calls    "
                                   "%6\n")
                        .arg(state.name, state.library)
                        .arg(state.processId)
                        .arg(state.hostProcessId > 0 && !ended
                                 ? QStringLiteral(" (library host %1)").arg(state.hostProcessId)
                                 : QString())
                        .arg(LocalTime(state.started))
                        .arg(state.calls);
            if (ended)
                text += QStringLiteral("  ended    %1: %2\n")
                            .arg(LocalTime(state.ended), state.endReason);
            else if (state.heldBy > 0)
                text += QStringLiteral("  in use   by k4call %1\n").arg(state.heldBy);
            else
                text += QStringLiteral("  idle     %1 (ends after %2)\n")
                            .arg(Span(idle), Span(state.idleSeconds));
        }
        // Told once.
        if (ended)
            k4::session::RemoveState(folder, state.name);
    }
    if (text.isEmpty() && !json)
        text = QStringLiteral("No sessions.\n");
    Print(stdout, text);
    return 0;
}

} // namespace

SessionCommandLine::SessionCommandLine()
    : session(QStringLiteral("session"),
              QStringLiteral("Call through the session <name>: one library, with its connections, "
                             "kept loaded across k4call commands of this user (K4CALL_SESSION in "
                             "the environment does the same). Its first use starts it, with this "
                             "command's library options; it ends with --end or after --idle "
                             "minutes unused. A k4call holds the session for its whole run (a "
                             "script's lines are not interleaved with another's); --timeout "
                             "also limits the wait for its turn. What its library prints goes "
                             "into <name>.log in the session folder, kept after the session "
                             "ends and added to by the next of that name."),
              QStringLiteral("name"))
    , end(QStringLiteral("end"),
          QStringLiteral("With --session: end the session once the k4call that holds it is done; "
                         "its library is unloaded."))
    , list(QStringLiteral("sessions"),
           QStringLiteral("List this user's sessions: name, library, process, start, calls made, "
                          "idle time (--json: one object a line); a session that ended is shown "
                          "once, with why and when."))
    , idle(QStringLiteral("idle"),
           QStringLiteral("A session that this command starts ends after <minutes> unused "
                          "(default %1).")
               .arg(kDefaultIdleMinutes),
           QStringLiteral("minutes"))
    , serve(QStringLiteral("serve-session"), QString(), QStringLiteral("name"))
    , folder(QStringLiteral("session-folder"), QString(), QStringLiteral("folder"))
    , idleSeconds(QStringLiteral("idle-seconds"), QString(), QStringLiteral("seconds"))
    , ready(QStringLiteral("ready"), QString(), QStringLiteral("handle"))
{
    for (QCommandLineOption *hidden : {&serve, &folder, &idleSeconds, &ready})
        hidden->setFlags(QCommandLineOption::HiddenFromHelp);
}

QList<QCommandLineOption> SessionCommandLine::options() const
{
    return {session, end, list, idle, serve, folder, idleSeconds, ready};
}

std::optional<int> RunSessionCommand(const QCommandLineParser &parser,
                                     const SessionCommandLine &options,
                                     const SessionRequest &request)
{
    if (parser.isSet(options.serve)) {
        k4::session::ServerOptions server;
        server.name = parser.value(options.serve);
        server.folder = parser.value(options.folder);
        server.simulator = request.simulator;
        server.file = request.file;
        server.idleSeconds = std::max(1, parser.value(options.idleSeconds).toInt());
        server.timeoutMs = request.timeoutMs;
        bool ok = false;
        server.ready = std::intptr_t(parser.value(options.ready).toLongLong(&ok));
        if (!ok)
            server.ready = -1;
        return k4::session::RunSessionServer(server);
    }
    if (parser.isSet(options.list)) {
        if (!parser.positionalArguments().isEmpty() || parser.isSet(options.session) ||
            parser.isSet(options.end)) {
            Print(stderr, QStringLiteral("k4call: --sessions takes nothing more than --json\n"));
            return 2;
        }
        return ListSessions(request.json);
    }
    if (parser.isSet(options.end)) {
        const QString name = SessionName(parser, options, false);
        if (name.isEmpty() || !parser.positionalArguments().isEmpty()) {
            Print(stderr, QStringLiteral("k4call: --end ends the session that --session names, "
                                         "and makes no call\n"));
            return 2;
        }
        const k4::EndedSession ended = k4::EndSession(name, request.timeoutMs);
        if (!ended.ended) {
            Print(stderr, QStringLiteral("k4call: %1\n").arg(ended.message));
            return ended.timedOut ? 3 : 1;
        }
        Print(stderr, QStringLiteral("k4call: session %1 ended after %2\n")
                          .arg(name, k4::CountText(ended.calls, u"call", u"calls")));
        return 0;
    }
    return std::nullopt;
}

QString SessionName(const QCommandLineParser &parser, const SessionCommandLine &options,
                    bool startsOwnLibrary)
{
    if (parser.isSet(options.session))
        return parser.value(options.session);
    if (startsOwnLibrary)
        return {};
    return qEnvironmentVariable("K4CALL_SESSION");
}

int IdleSeconds(const QCommandLineParser &parser, const SessionCommandLine &options, QString &error)
{
    bool ok = false;
    if (const QString test = qEnvironmentVariable("K4CALL_SESSION_IDLE_SECONDS"); !test.isEmpty()) {
        const int seconds = test.toInt(&ok);
        if (ok && seconds > 0)
            return seconds;
    }
    if (!parser.isSet(options.idle))
        return kDefaultIdleMinutes * 60;
    const int minutes = parser.value(options.idle).toInt(&ok);
    if (!ok || minutes < 1 || minutes > 7 * 24 * 60) {
        error = QStringLiteral("--idle: \"%1\" is no whole number of minutes from 1 to 10080")
                    .arg(parser.value(options.idle));
        return 0;
    }
    return minutes * 60;
}

k4::OpenedSession OpenSessionFor(const QString &name, const SessionRequest &request,
                                 int idleSeconds, k4::LibraryEvents *events)
{
    k4::SessionOptions options;
    options.programFolder = QCoreApplication::applicationDirPath();
    options.simulator = request.simulator;
    options.file = request.file;
    options.timeoutMs = request.timeoutMs;
    options.idleSeconds = idleSeconds;
    options.events = events;
    options.waiting = [&name](std::int64_t holder) {
        Print(stderr, QStringLiteral("k4call: waiting for session %1, which k4call %2 holds\n")
                          .arg(name)
                          .arg(holder));
    };
    return k4::OpenSession(name, options);
}
