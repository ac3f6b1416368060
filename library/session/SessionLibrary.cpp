/*
 * Runs library calls through a separate session process, which k4call reaches over a channel.
 * OpenSession checks the name, connects to the session or starts it, greets it with a Hello and
 * waits until a Welcome lets it hand the channel to a new SessionLibrary. From then on call sends
 * one request at a time and waits for its answer, while lookForEnd picks up news between calls.
 * Once m_gone is set, no further call is sent. EndSession connects to a running session in the
 * same way, but asks it to finish and waits until it has let go.
 */
#include "SessionLibrary.h"

#include "SessionMessages.h"
#include "SessionPlace.h"
#include "SessionState.h"

#include "HostClient.h"
#include "HostMessages.h"
#include "NameText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace k4 {

namespace {

CallResult NotCompleted(const QString &text)
{
    return CallResult::notCompleted(text.toStdString());
}

QString Seconds(int ms)
{
    // 1500 gives "1.5 s" and 2000 gives "2 s".
    return QStringLiteral("%1 s").arg(QString::number(ms / 1000.0));
}

// How long a call's answer is looked for before k4call sleeps until it comes.
constexpr std::int64_t kLookNs = 300'000;

// How long a session started by another k4call at the same moment may take to listen.
constexpr int kOtherStartMs = 10'000;

int Left(const QDeadlineTimer &deadline)
{
    // -1 makes Channel::receive wait without a limit; a timer that has run out gives 0.
    return deadline.isForever() ? -1 : int(deadline.remainingTime());
}

} // namespace

// OpenSession's steps, with the library it fills in.
struct SessionOpening {
    static OpenedSession open(const QString &name, const SessionOptions &options);
};

SessionLibrary::~SessionLibrary() = default;

void SessionLibrary::tellEnded(const std::string &how, const std::string &, bool beforeRun)
{
    if (!m_events)
        return;
    const QString named = QString::fromStdString(how);
    m_events->hostEnded(
        {named,
         QStringLiteral("The library's process of session %1 ended (%2); the connections it "
                        "held are gone, and the next call starts it again.")
             .arg(m_name, named),
         true,
         {},
         beforeRun});
}

void SessionLibrary::lookForEnd()
{
    // The Welcome may have brought word of an end from before this run. Exchanging the texts for
    // empty ones tells it a single time, and doing so ahead of the m_gone test tells it even when
    // the session has gone since.
    if (!m_endedHow.empty()) {
        tellEnded(std::exchange(m_endedHow, {}), std::exchange(m_endedText, {}), true);
    }
    if (m_gone)
        return;
    // Takes in what has come so far. Frames other than HostEnded are dropped below, so this must
    // not run while a call still waits for its answer.
    m_channel->fill();
    session::Frame frame;
    while (m_channel->take(frame)) {
        if (!frame.is(session::Kind::HostEnded))
            continue;
        if (const auto texts = session::DecodeTexts(frame, 2))
            tellEnded((*texts)[0], (*texts)[1], false);
    }
}

CallResult SessionLibrary::call(k4::Entry entry, k4::Arguments arguments)
{
    const k4::EntryInfo &info = k4::Info(entry);
    const QString name = k4::NameText(info.name);
    const QString gone =
        QStringLiteral("the process of session %1 has ended, and with it its library and "
                       "the connections it held.")
            .arg(m_name);
    if (m_gone)
        return NotCompleted(QStringLiteral("%1 was not called: %2").arg(name, gone));
    m_request.clear();
    k4::host::Offered offered{};
    // The number grows with each request, so an answer left over from an earlier call carries
    // another tag and is not taken for this one's.
    const k4::host::CallTag tag{++m_callNumber, std::uint8_t(entry)};
    // Fills offered as well as m_request; offered has to live until the answer comes, because
    // DecodeReturned needs it together with the arguments.
    k4::host::EncodeCall(tag.number, info, arguments, m_request, offered);
    if (m_channel->send(m_request)) {
        session::Frame frame;
        // Most calls are answered within moments: looked for first, then waited for.
        m_channel->look(kLookNs);
        // The wait has no limit on this side; the session learned the timeout from the Hello.
        while (m_channel->receive(frame, -1) == session::Channel::Got::Frame) {
            // The end of the library's process is only news here: it is passed on, and the wait
            // for this call's own answer continues.
            if (frame.is(session::Kind::HostEnded)) {
                if (const auto texts = session::DecodeTexts(frame, 2))
                    tellEnded((*texts)[0], (*texts)[1], false);
                continue;
            }
            // A call reported as not completed leaves m_gone unset, so the next call can still be
            // sent over the same channel.
            if (frame.is(session::Kind::NotCompleted)) {
                if (const auto texts = session::DecodeTexts(frame, 1))
                    return NotCompleted(QString::fromStdString((*texts)[0]));
            } else if (frame.is(k4::host::Message::Returned)) {
                k4::host::Reader payload = frame.reader();
                CallResult result;
                k4::host::CallTag answered;
                // The tag is compared before DecodeReturned is given the caller's arguments, so an
                // answer to another call does not touch them.
                if (k4::host::PeekTag(payload, answered) && answered == tag &&
                    k4::host::DecodeReturned(info, arguments, offered, payload, result))
                    return result;
            } else if (frame.is(session::Kind::Refused)) {
                if (const auto texts = session::DecodeTexts(frame, 1)) {
                    // After a refusal, later calls return "was not called" at once without sending
                    // anything.
                    m_gone = true;
                    return NotCompleted(QStringLiteral("%1 was not called: %2")
                                            .arg(name, QString::fromStdString((*texts)[0])));
                }
            }
            break;
        }
    }
    // Reached when the request could not be sent, the channel gave no more frames or a frame held
    // no usable answer. Requests and answers can then no longer be matched, so the session counts
    // as gone for good.
    m_gone = true;
    return NotCompleted(QStringLiteral("%1 did not complete: %2").arg(name, gone));
}

OpenedSession SessionOpening::open(const QString &name, const SessionOptions &options)
{
    OpenedSession opened;
    // Every failure returns through here and so carries no library. opened is moved out, so the
    // caller has to return at once. started keeps its value and can be true when a later step
    // fails.
    const auto fail = [&opened](OpenedSession::Failure failure, const QString &why) {
        opened.failed = failure;
        opened.failure = why;
        opened.library.reset();
        return std::move(opened);
    };
    if (const QString problem = session::NameProblem(name); !problem.isEmpty())
        return fail(OpenedSession::Failure::Usage, problem);
    QString error;
    const QString folder = session::SessionFolder(error);
    if (folder.isEmpty())
        return fail(OpenedSession::Failure::Usage, error);
    // The clock starts before the session is looked for, so time spent starting it counts against
    // the wait for a turn; it is first tested in the receive loop further down.
    const QDeadlineTimer turn =
        options.timeoutMs > 0 ? QDeadlineTimer(options.timeoutMs) : QDeadlineTimer::Forever;

    std::unique_ptr<session::Channel> channel;
    QDeadlineTimer otherStart;
    bool tried = false;
    // At most one process is started. The first pass tries to connect; if no session is there it
    // starts one, and later passes try again every 5 ms for up to 10 s.
    for (;;) {
        bool missing = false;
        channel = session::ConnectSession(folder, name, missing, error);
        if (channel)
            break;
        // Only a missing session is a reason to start one; any other connection error ends the
        // attempt.
        if (!missing)
            return fail(OpenedSession::Failure::Usage, error);
        if (tried) {
            // Another k4call's session is about to listen.
            if (otherStart.hasExpired())
                return fail(OpenedSession::Failure::Library,
                            QStringLiteral("the session %1 was being started by another k4call, "
                                           "but it does not answer")
                                .arg(name));
            QThread::msleep(5);
            continue;
        }
        tried = true;
        QStringList arguments{
            QStringLiteral("--serve-session"),  name,
            QStringLiteral("--session-folder"), folder,
            QStringLiteral("--idle-seconds"),   QString::number(options.idleSeconds)};
        if (options.simulator)
            arguments << QStringLiteral("--simulator");
        // Made absolute so that the path does not depend on the folder the session process runs
        // in; the Hello sends the same form.
        if (!options.file.isEmpty())
            arguments << QStringLiteral("--library") << QFileInfo(options.file).absoluteFilePath();
        // Passed in seconds with three decimals: 2500 ms becomes "2.500".
        if (options.timeoutMs > 0)
            arguments << QStringLiteral("--timeout")
                      << QString::number(options.timeoutMs / 1000.0, 'f', 3);
        const QString log = QDir(folder).filePath(name + QStringLiteral(".log"));
        session::StartedProcess process;
        if (!session::StartDetached(QDir(options.programFolder).filePath(QStringLiteral("k4call")),
                                    arguments, log, process, error))
            return fail(OpenedSession::Failure::Library, error);
        // "ok" means that the new process became the session, "taken" that another one did, which
        // leaves started false, and "failed" is followed by the reason, starting at character 7.
        // Any other text, an empty one included, counts as an end during the start.
        const std::string line = session::ReadyLine(process);
        if (line.starts_with("failed\n"))
            return fail(OpenedSession::Failure::Library, QString::fromStdString(line.substr(7)));
        if (line != "ok\n" && line != "taken\n")
            return fail(OpenedSession::Failure::Library,
                        QStringLiteral("the process of session %1 ended while it started (its "
                                       "log: %2)")
                            .arg(name, QDir::toNativeSeparators(log)));
        opened.started = line == "ok\n";
        otherStart = QDeadlineTimer(kOtherStartMs);
    }

    session::Hello hello;
    hello.purpose = session::Purpose::Calls;
    hello.processId = std::uint64_t(QCoreApplication::applicationPid());
    // A negative timeout becomes 0 before the cast; -1 would otherwise be sent as 4294967295.
    hello.timeoutMs = std::uint32_t(std::max(0, options.timeoutMs));
    // The simulator goes before a file when both are set; with neither, asked keeps its default.
    if (options.simulator) {
        hello.asked = session::Asked::Simulator;
    } else if (!options.file.isEmpty()) {
        hello.asked = session::Asked::File;
        hello.file = QFileInfo(options.file).absoluteFilePath().toStdString();
    }
    std::vector<std::uint8_t> bytes;
    session::Encode(hello, bytes);
    channel->send(bytes);
    // A session that no one holds welcomes at once.
    channel->look(kLookNs);
    std::int64_t holder = 0;
    for (;;) {
        session::Frame frame;
        switch (channel->receive(frame, Left(turn))) {
        case session::Channel::Got::Timeout:
            return fail(
                OpenedSession::Failure::Timeout,
                QStringLiteral("the session %1 was held by another k4call%2 for the %3 "
                               "of --timeout; no call was made")
                    .arg(name, holder > 0 ? QStringLiteral(" (process %1)").arg(holder) : QString(),
                         Seconds(options.timeoutMs)));
        case session::Channel::Got::Closed:
            return fail(OpenedSession::Failure::Library,
                        QStringLiteral("the process of session %1 ended before this k4call's "
                                       "turn (its log: %2)")
                            .arg(name, QDir::toNativeSeparators(
                                           QDir(folder).filePath(name + QStringLiteral(".log")))));
        case session::Channel::Got::Frame:
            break;
        }
        // Queued may come more than once, each time naming the holder anew. 0 stands for an
        // unknown holder and is left out of the timeout text. The deadline runs on unchanged.
        if (frame.is(session::Kind::Queued)) {
            holder = std::int64_t(session::DecodeNumber(frame).value_or(0));
            if (options.waiting)
                options.waiting(holder);
            continue;
        }
        if (frame.is(session::Kind::Refused)) {
            const auto texts = session::DecodeTexts(frame, 1);
            return fail(OpenedSession::Failure::Usage,
                        texts ? QString::fromStdString((*texts)[0]) : QStringLiteral("refused"));
        }
        session::Welcome welcome;
        if (!session::Decode(frame, welcome))
            return fail(OpenedSession::Failure::Library,
                        QStringLiteral("the session %1 sent what this k4call does not understand "
                                       "(another version?)")
                            .arg(name));
        // Made only after the Welcome and given the channel at once, since call and lookForEnd use
        // m_channel without testing it.
        std::unique_ptr<SessionLibrary> library(new SessionLibrary);
        library->m_channel = std::move(channel);
        library->m_name = name;
        library->m_path = QString::fromStdString(welcome.file);
        library->m_exportNames = welcome.exportNames;
        library->m_sessionProcessId = std::int64_t(welcome.sessionProcessId);
        library->m_hostProcessId = std::int64_t(welcome.hostProcessId);
        library->m_endedHow = welcome.endedHow;
        library->m_endedText = welcome.endedText;
        library->m_events = options.events;
        opened.library = std::move(library);
        return opened;
    }
}

OpenedSession OpenSession(const QString &name, const SessionOptions &options)
{
    return SessionOpening::open(name, options);
}

EndedSession EndSession(const QString &name, int timeoutMs)
{
    EndedSession ended;
    if (const QString problem = session::NameProblem(name); !problem.isEmpty()) {
        ended.message = problem;
        return ended;
    }
    QString error;
    const QString folder = session::SessionFolder(error);
    if (folder.isEmpty()) {
        ended.message = error;
        return ended;
    }
    bool missing = false;
    std::unique_ptr<session::Channel> channel =
        session::ConnectSession(folder, name, missing, error);
    if (!channel) {
        ended.message = missing ? QStringLiteral("no session %1 runs").arg(name) : error;
        // With no session to connect to, the state kept in the folder may still tell when and why
        // the last one ended.
        if (const std::optional<session::SessionState> state = session::ReadState(folder, name);
            state && !state->endReason.isEmpty()) {
            ended.message +=
                QStringLiteral(" (it ended %1: %2)")
                    .arg(state->ended.toLocalTime().toString(Qt::ISODate), state->endReason);
        }
        return ended;
    }
    session::Hello hello;
    hello.purpose = session::Purpose::End;
    hello.processId = std::uint64_t(QCoreApplication::applicationPid());
    std::vector<std::uint8_t> bytes;
    session::Encode(hello, bytes);
    channel->send(bytes);
    const QDeadlineTimer turn = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer::Forever;
    // Frames of other kinds are passed over, and the wait goes on against the same deadline.
    for (;;) {
        session::Frame frame;
        const session::Channel::Got got = channel->receive(frame, Left(turn));
        if (got == session::Channel::Got::Timeout) {
            ended.timedOut = true;
            ended.message = QStringLiteral("the session %1 was held by another k4call for the %2 "
                                           "of --timeout; it was not ended")
                                .arg(name, Seconds(timeoutMs));
            return ended;
        }
        if (got == session::Channel::Got::Closed) {
            ended.message = QStringLiteral("the process of session %1 ended before its end was "
                                           "asked")
                                .arg(name);
            return ended;
        }
        if (frame.is(session::Kind::Ended)) {
            ended.calls = std::int64_t(session::DecodeNumber(frame).value_or(0));
            break;
        }
        if (frame.is(session::Kind::Refused)) {
            const auto texts = session::DecodeTexts(frame, 1);
            ended.message = texts ? QString::fromStdString((*texts)[0]) : QStringLiteral("refused");
            return ended;
        }
    }
    // The session closes the connection once its library is unloaded, then lets go of its lock.
    session::Frame rest;
    // Frames still on their way are thrown away; the first result that is not a frame ends the
    // loop.
    while (channel->receive(rest, -1) == session::Channel::Got::Frame) {
    }
    // Waiting for the lock lets the caller start a session of the same name next without meeting
    // the old one. The wait gives up after 10 s.
    const QDeadlineTimer gone(kOtherStartMs);
    while (session::SessionHeld(folder, name) && !gone.hasExpired())
        QThread::msleep(2);
    ended.ended = true;
    return ended;
}

} // namespace k4
