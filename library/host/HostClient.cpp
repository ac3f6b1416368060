/*
 * Runs the library's entry points in a separate process and turns that process's framed output
 * into call results. A host is started, its Ready frame tells whether the library loaded, and from
 * then on one call at a time is encoded, written to the host and matched with the frame that
 * answers it. The steps are chained by callbacks, so the same code serves the blocking call() and
 * the event-driven send(). m_state refuses a second call while one is under way, and m_brokenWhy
 * records a host out of step, which is ended rather than read further. Ends are told once, before
 * the caller gets its result.
 */
#include "HostClient.h"

#include "CallCauseText.h"
#include "NameText.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

#include <cstdio>
#include <utility>

namespace k4 {

namespace {

// The innermost of the two overloads: callers that have already built the text, to tell an event
// with it, pass the same text here.
CallResult NotCompleted(const QString &text, const CallCause &cause)
{
    return CallResult::notCompleted(text.toStdString(), cause);
}

CallResult NotCompleted(const k4::EntryInfo &entry, const CallCause &cause)
{
    return NotCompleted(NotCompletedText(k4::NameText(entry.name), cause), cause);
}

CallCause Cause(CallCause::Kind kind, const QString &detail = {})
{
    CallCause cause;
    cause.kind = kind;
    cause.detail = detail.toStdString();
    return cause;
}

} // namespace

HostClient::Outcome HostClient::start(const QString &host, const LibrarySearch &search,
                                      std::unique_ptr<CallWatcher> watcher,
                                      const LibraryEvents *events, int timeoutMs,
                                      std::unique_ptr<CallWait> wait)
{
    std::unique_ptr<HostClient> client =
        begin(host, search, std::move(watcher), events, timeoutMs, std::move(wait));
    const QString failure = client->waitUntilReady();
    // An empty text means success. On failure the client is destroyed on return, and its
    // destructor lets go of a host that still runs.
    if (!failure.isEmpty())
        return {nullptr, failure};
    return {std::move(client), {}};
}

std::unique_ptr<HostClient> HostClient::begin(const QString &host, const LibrarySearch &search,
                                              std::unique_ptr<CallWatcher> watcher,
                                              const LibraryEvents *events, int timeoutMs,
                                              std::unique_ptr<CallWait> wait)
{
    std::unique_ptr<HostClient> client(
        new HostClient(host, search.find().file, std::move(watcher), events));
    // Without a wait handed in, the BlockingCallWait from the member's initializer stays, so
    // m_wait is not null here.
    if (wait)
        client->m_wait = std::move(wait);
    client->m_search = search;
    client->m_timeoutMs = timeoutMs;
    // The state stays Starting even when the start below fails. waitUntilReady() and send()
    // recognise that case by the null m_process.
    client->m_state = State::Starting;
    QString why;
    // Loaded means here that the process was started. Whether the library itself loaded is known
    // once takeReady() has read the Ready frame.
    if (client->startProcess(why) != Launch::Loaded)
        client->m_startFailure = Cause(CallCause::Kind::HostNotStarted, why);
    return client;
}

QString HostClient::waitUntilReady()
{
    const auto failure = [this] {
        return QString::fromStdString(m_startFailure.detail);
    };
    // Once the start has been waited for, here or by a first call, the recorded outcome is given
    // again without waiting.
    if (m_state != State::Starting)
        return failure();
    // The host itself could not be started.
    if (!m_process) {
        m_state = idleState();
        return failure();
    }
    // While this waits, a send() made from the event loop is answered as Busy, and noticeEnd()
    // leaves the host's end to the launch.
    m_state = State::Calling;
    bool over = false;
    // The callback may run before launch() returns, when Ready is already there, so the flag it
    // sets must exist beforehand. It is held by reference, which holds good because the wait below
    // lasts until it is set.
    launch(true, [this, &over](Launch launched, const QString &why) {
        noteStart(launched, why);
        over = true;
    });
    waitUntil([&over] { return over; });
    m_state = idleState();
    return failure();
}

// Keeps the outcome of a host begun by begin() in m_startFailure, where an empty detail stands for
// success. Reasons that concern the library file go through the search's own wording; those about
// the host program are kept as they come.
void HostClient::noteStart(Launch launched, const QString &why)
{
    switch (launched) {
    case Launch::Loaded:
        m_startFailure = {};
        break;
    case Launch::NotLoaded:
        m_startFailure = Cause(CallCause::Kind::HostNotStarted, m_search.failureText(m_file, why));
        break;
    case Launch::NoHost:
        m_startFailure = Cause(CallCause::Kind::HostNotStarted, why);
        break;
    case Launch::OtherBuild:
        m_startFailure = Cause(CallCause::Kind::OtherBuild, why);
        break;
    case Launch::Ended:
        m_startFailure = Cause(
            CallCause::Kind::HostNotStarted,
            m_search.failureText(
                m_file,
                QStringLiteral("the library's process ended while loading it (%1)").arg(why)));
        break;
    }
}

// m_hostsStarted counts hosts that loaded the library, not attempts. A first host that fails
// therefore gives NotRunning, while a failure after one success gives Ended.
HostClient::State HostClient::idleState() const
{
    if (running())
        return State::Ready;
    return m_hostsStarted > 0 ? State::Ended : State::NotRunning;
}

HostClient::HostClient(QString host, QString file, std::unique_ptr<CallWatcher> watcher,
                       const LibraryEvents *events)
    : m_host(std::move(host))
    , m_file(std::move(file))
    , m_watcher(std::move(watcher))
    , m_events(events)
{
    // The file by its whole path, found by the tool; none found: the host says it lacks one.
    if (!m_file.isEmpty())
        m_arguments << QDir::toNativeSeparators(m_file);
    // Single shot with a delay of 0: several signals that arrive before the event loop turns
    // restart the same timer and lead to one advance().
    m_advance.setSingleShot(true);
    QObject::connect(&m_advance, &QTimer::timeout, &m_advance, [this] { advance(); });
    m_limit.setSingleShot(true);
    QObject::connect(&m_limit, &QTimer::timeout, &m_limit, [this] { timeUp(); });
}

HostClient::~HostClient()
{
    // The end that follows is the tool's own, not one to tell.
    QObject::disconnect(m_endWatch);
    if (running())
        letGo();
}

bool HostClient::running() const
{
    // A process that is still starting counts as running too, since its state is no longer
    // NotRunning.
    return m_process && m_process->state() != HostProcess::NotRunning;
}

QString HostClient::newTag()
{
    // The longest text is 20 characters of number, a hyphen, 16 hexadecimal digits and the closing
    // null, 38 bytes. Process 4242 with the random value 31 gives 4242-000000000000001f.
    char tag[48];
    std::snprintf(tag, sizeof tag, "%lld-%016llx", QCoreApplication::applicationPid(),
                  static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    return QString::fromLatin1(tag);
}

QProcessEnvironment HostClient::hostEnvironment(const QString &tag)
{
    // The library's search path without entries that name the working directory.
    QProcessEnvironment environment = LibrarySearch::hostEnvironment();
    // Every process of the library inherits the tag, by which the last of them are found.
    environment.insert(tagVariable(), tag);
    return environment;
}

HostClient::Launch HostClient::startProcess(QString &why)
{
    // Bytes, the closed-output mark and the broken reason of a former host must not be taken for
    // the new one's.
    forget();
    // Numbered from where a library cannot guess, so that an answer it forges is told apart (the
    // system's source, read at once: the global generator's seeding costs some 150 µs).
    m_callNumber = QRandomGenerator::system()->generate();
    // An early host already carries its tag in its environment, so m_tag is taken from it; a new
    // tag would not match its processes.
    m_process = takeEarly(m_host, m_file, m_tag);
    if (!m_process) {
        m_tag = newTag();
        m_process = spawn(m_host, m_arguments, m_tag, why);
    }
    if (!m_process) {
        why = QStringLiteral("The library host %1 could not be started: %2")
                  .arg(QDir::toNativeSeparators(m_host), why);
        forget();
        return Launch::NoHost;
    }
    // What the host sends and its end move the step under way on, from the event loop.
    const auto moveOn = [this] {
        // Between steps a signal starts nothing. Output that comes then is left in the process
        // object, where issue() finds it before the next call.
        if (m_step)
            m_advance.start(0);
    };
    // The three connections share m_advance as their receiver, which lets noticeEnd() cut them
    // together when it hands the process object over for later deletion.
    QObject::connect(m_process.get(), &HostProcess::readyReadStandardOutput, &m_advance, moveOn);
    QObject::connect(m_process.get(), &HostProcess::readChannelFinished, &m_advance,
                     [this, moveOn] {
                         // Set at once and not with the delayed step, so that hostMayAnswer()
                         // already knows that nothing more will come.
                         m_outputClosed = true;
                         moveOn();
                     });
    QObject::connect(m_process.get(), &HostProcess::finished, &m_advance, moveOn);
    m_group = m_process->processId();
    return Launch::Loaded;
}

void HostClient::launch(bool begun, Launched then)
{
    // A host begun early is already loading; any other is started now.
    if (!begun) {
        QString why;
        // On this path the callback runs before launch() returns, with no step begun.
        if (const Launch started = startProcess(why); started != Launch::Loaded) {
            then(started, why);
            return;
        }
    }
    awaitFrame(QStringLiteral("loading ") + LibrarySearch::fileName(),
               [this, then = std::move(then)](const std::optional<Frame> &frame) {
                   QString why;
                   const Launch launched = takeReady(frame, why);
                   then(launched, why);
               });
}

// Judges the first frame of a host, or its absence. On Loaded the process is kept and watched; on
// each other result it has been ended and forgotten, so m_process is null when the caller goes on.
HostClient::Launch HostClient::takeReady(const std::optional<Frame> &frame, QString &why)
{
    k4::host::Ready ready;
    if (frame) {
        k4::host::Reader payload(reinterpret_cast<const std::uint8_t *>(frame->payload.data()),
                                 std::size_t(frame->payload.size()));
        if (frame->kind != k4::host::Message::Ready) {
            breakOff(QStringLiteral("its first message was no Ready message"));
        } else if (const k4::host::HostBuild build = k4::host::ReadyBuild(payload);
                   build != k4::host::kThisBuild) {
            // Not one frame more is understood: its frames may be laid out otherwise.
            endProcess(std::nullopt);
            m_process->waitForFinished(-1);
            forget();
            why = QStringLiteral("The library host %1 is of another build of K4 Test: it speaks "
                                 "%2; this program speaks %3. Install both from one build.")
                      .arg(QDir::toNativeSeparators(m_host),
                           QString::fromStdString(k4::host::BuildText(build)),
                           QString::fromStdString(k4::host::BuildText(k4::host::kThisBuild)));
            return Launch::OtherBuild;
        } else if (!k4::host::DecodeReady(payload, ready)) {
            breakOff(QStringLiteral("its Ready message does not fit the protocol"));
        }
    }
    // No frame and no process can mean two things: the program could not be executed, which
    // startError() explains, or it ran and ended while loading, which the next test handles.
    if (!frame && !running()) {
        if (const QString error = startError(*m_process); !error.isEmpty()) {
            why = QStringLiteral("The library host %1 could not be started: %2")
                      .arg(QDir::toNativeSeparators(m_host), error);
            forget();
            return Launch::NoHost;
        }
    }
    if (!frame || broken()) {
        // endCause() also ends a host that still runs, as one does whose Ready was not understood,
        // and forgets it.
        why = HowEndedText(endCause());
        return Launch::Ended;
    }
    // One field serves both outcomes: the path of the loaded file, or the loader's reason when
    // nothing was loaded.
    const QString path = fileFromHost(ready.text);
    if (!ready.loaded) {
        why = path; // the loader's reason
        endProcess(std::nullopt);
        m_process->waitForFinished(-1);
        forget();
        return Launch::NotLoaded;
    }
    m_path = QDir::fromNativeSeparators(path); // as it was handed over
    m_exportNames = ready.exportNames;
    // Connected after the loading has succeeded, since an end before that is reported as the
    // launch's result. With the process as context, the connection goes when the process object
    // does.
    m_endWatch = QObject::connect(m_process.get(), &HostProcess::finished, m_process.get(),
                                  [this] { noticeEnd(); });
    // The last value is read before the count goes up: false for the first host that loaded the
    // library, true for each one after it.
    if (m_events)
        m_events->hostStarted({m_process->processId(), m_path, m_hostsStarted > 0});
    ++m_hostsStarted;
    return Launch::Loaded;
}

// The blocking form of send(). The result may be there before the wait begins, as with a Busy
// answer, and then the condition holds from the outset.
CallResult HostClient::call(k4::Entry entry, k4::Arguments arguments)
{
    std::optional<CallResult> result;
    send(entry, arguments, [&result](const CallResult &answered) { result = answered; });
    waitUntil([&result] { return result.has_value(); });
    return *result;
}

void HostClient::send(k4::Entry entry, k4::Arguments arguments, Answered answered)
{
    const k4::EntryInfo &info = k4::Info(entry);
    if (m_state == State::Calling) {
        // Answered directly and not through finish(), which would take the callback of the call
        // under way and clear m_sent.
        answered(NotCompleted(info, Cause(CallCause::Kind::Busy)));
        return;
    }
    // An idle host may have ended unnoticed. Telling it now puts that event before this call and
    // makes the code below start a new host instead of writing to a dead one.
    lookForEnd();
    m_sent = Sent{entry, arguments, {}, std::move(answered)};
    if (m_state == State::Starting) {
        // The host itself could not be started.
        if (!m_process) {
            // Leaving Starting makes this failure count for one call: the next one finds no host
            // running and tries a fresh start.
            m_state = idleState();
            finish(NotCompleted(info, m_startFailure));
            return;
        }
        m_state = State::Calling;
        launch(true, [this, entry](Launch launched, const QString &why) {
            const k4::EntryInfo &info = k4::Info(entry);
            noteStart(launched, why);
            if (m_startFailure.detail.empty())
                issue();
            else
                finish(NotCompleted(info, m_startFailure));
        });
        return;
    }
    m_state = State::Calling;
    if (running()) {
        issue();
        return;
    }
    // A host started again for a call reports its failure in that call's result and leaves
    // m_startFailure alone, which tells of the host begun by begin(). The reason is taken by value
    // because it may be reworded below.
    launch(false, [this, entry](Launch launched, QString why) {
        const k4::EntryInfo &info = k4::Info(entry);
        if (launched == Launch::Loaded) {
            issue();
            return;
        }
        if (launched == Launch::OtherBuild) {
            finish(NotCompleted(info, Cause(CallCause::Kind::OtherBuild, why)));
            return;
        }
        if (launched == Launch::NotLoaded)
            why = QStringLiteral("it could not load %1: %2")
                      .arg(QDir::toNativeSeparators(m_file), why);
        CallCause cause = Cause(CallCause::Kind::HostNotStarted, why);
        cause.again = true;
        finish(NotCompleted(info, cause));
    });
}

void HostClient::issue()
{
    const k4::EntryInfo &info = k4::Info(m_sent->entry);
    const QString name = k4::NameText(info.name);
    // After calls A and B, m_lastCall is B and m_callBefore is A. If the host stops during B
    // because of a late write, howEnded() names A.
    m_callBefore = std::exchange(m_lastCall, name);
    // Nothing may come while no call waits: what did was not sent by the host's loop.
    m_received += m_process->readAllStandardOutput();
    if (!m_received.isEmpty())
        breakOff(QStringLiteral("it sent %1 while no call was waiting for an answer")
                     .arg(BytesText(std::uint32_t(m_received.size()))));
    m_request.clear();
    // The number goes up even when the call is then not written, so no later call shares it. What
    // is encoded as offered stays in m_sent, because decoding the answer needs it again.
    k4::host::EncodeCall(++m_callNumber, info, m_sent->arguments, m_request, m_sent->offered);
    // Nothing is written to a host out of step. Passing no frame on makes answer() end it and
    // report the reason.
    if (broken()) {
        answer(std::nullopt);
        return;
    }
    m_process->write(reinterpret_cast<const char *>(m_request.data()), qint64(m_request.size()));
    awaitFrame(name, [this](const std::optional<Frame> &frame) { answer(frame); });
}

// Ends the call in one of two ways: a frame that fits gives the result and returns early, while no
// frame or one that does not fit falls through to the end, where the host is ended and the call
// reported as not completed.
void HostClient::answer(const std::optional<Frame> &frame)
{
    const k4::EntryInfo &info = k4::Info(m_sent->entry);
    if (frame && answersCall(*frame, info)) {
        k4::host::Reader payload(reinterpret_cast<const std::uint8_t *>(frame->payload.data()),
                                 std::size_t(frame->payload.size()));
        if (frame->kind == k4::host::Message::Returned) {
            CallResult result;
            if (k4::host::DecodeReturned(info, m_sent->arguments, m_sent->offered, payload,
                                         result)) {
                finish(result);
                return;
            }
        } else if (frame->kind == k4::host::Message::Overrun) {
            k4::host::Overrun overrun;
            // The parameter number comes from the host and is used as an index by overrunResult(),
            // so it is checked first: with 3 parameters, 0 to 2 pass and 3 is refused.
            if (k4::host::DecodeOverrun(payload, overrun) &&
                overrun.parameter < info.params.size()) {
                finish(overrunResult(info, overrun));
                return;
            }
        }
        breakOff(QStringLiteral("its answer does not fit the call"));
    }
    const QString name = k4::NameText(info.name);
    // Must run while the state is still Calling, by which howEnded() chooses the call to blame for
    // a late write.
    const CallCause cause = endCause();
    const QString text = NotCompletedText(name, cause);
    tellEnded(cause, text, false);
    finish(NotCompleted(text, cause));
}

// Closes the call under way. The callback is moved out and m_sent cleared before it runs, and it
// runs last, so that it may send the next call from within: by then the state is no longer
// Calling.
void HostClient::finish(const CallResult &result)
{
    Answered answered = std::move(m_sent->answered);
    m_sent.reset();
    m_state = idleState();
    // The host may have ended right after it answered, while the call still waited for events.
    noticeEnd();
    answered(result);
}

// Checks that a frame answers the call that waits. Each false return has recorded its reason
// through breakOff(), so answer() need not add one.
bool HostClient::answersCall(const Frame &frame, const k4::EntryInfo &entry)
{
    if (frame.kind != k4::host::Message::Returned && frame.kind != k4::host::Message::Overrun) {
        breakOff(QStringLiteral("it sent a message of kind %1 as an answer").arg(int(frame.kind)));
        return false;
    }
    k4::host::CallTag tag;
    const k4::host::Reader payload(reinterpret_cast<const std::uint8_t *>(frame.payload.data()),
                                   std::size_t(frame.payload.size()));
    if (!k4::host::PeekTag(payload, tag)) {
        breakOff(QStringLiteral("its answer names no call"));
        return false;
    }
    // Both number and entry point must agree; the right number with another entry point is refused
    // as well.
    const k4::host::CallTag sent{m_callNumber, std::uint8_t(entry.entry)};
    if (tag == sent)
        return true;
    // The entry number is the host's word, so it is compared with the table's size before it
    // indexes the table.
    const QString named = tag.entry < k4::kEntryCount
                              ? k4::NameText(k4::kEntries[tag.entry].name)
                              : QStringLiteral("entry point %1, which there is not").arg(tag.entry);
    breakOff(QStringLiteral("it answered call %1 (%2) while call %3 (%4) waited")
                 .arg(tag.number)
                 .arg(named)
                 .arg(sent.number)
                 .arg(k4::NameText(entry.name)));
    return false;
}

// The first reason stays, since later ones may merely follow from it. This records the fault and
// does not end the process; endCause() does that when the call or launch is wound up.
void HostClient::breakOff(const QString &why)
{
    if (!broken())
        m_brokenWhy = why;
}

// Three outcomes: a written input and an overrun that was not trapped leave the host running for
// the next call, while a trapped overrun costs the host, whose end is told here.
CallResult HostClient::overrunResult(const k4::EntryInfo &entry, const k4::host::Overrun &overrun)
{
    CallCause cause;
    cause.parameter = std::string(entry.params[overrun.parameter].name);
    if (overrun.input) {
        cause.kind = CallCause::Kind::WroteInput;
        return NotCompleted(entry, cause);
    }
    cause.kind = CallCause::Kind::Overran;
    cause.bytes = overrun.beyond;
    cause.offered = overrun.offered;
    cause.before = overrun.before;
    cause.trapped = overrun.trapped;
    if (!overrun.trapped)
        return NotCompleted(entry, cause);
    // The host ends right after it has said so.
    if (!m_process->waitForFinished(2000))
        endProcess(std::nullopt);
    // With the process gone, noticeEnd() in finish() has nothing to report, so the end is not told
    // a second time as one outside a call.
    forget();
    const QString text = NotCompletedText(k4::NameText(entry.name), cause);
    tellEnded(cause, text, false);
    return NotCompleted(text, cause);
}

std::optional<HostClient::Frame> HostClient::takeFrame()
{
    // Output may arrive in pieces, so it is gathered across calls. A header that says 10 payload
    // bytes with 7 of them here gives no frame, and the bytes stay for the next attempt.
    m_received += m_process->readAllStandardOutput();
    if (m_received.size() < qsizetype(k4::host::kFrameHeader))
        return std::nullopt;
    k4::host::Message kind{};
    std::uint32_t length = 0;
    if (!k4::host::ReadHeader(reinterpret_cast<const std::uint8_t *>(m_received.constData()), kind,
                              length)) {
        breakOff(QStringLiteral("it sent bytes that begin no message"));
        return std::nullopt;
    }
    const qsizetype whole = qsizetype(k4::host::kFrameHeader) + qsizetype(length);
    if (m_received.size() < whole)
        return std::nullopt;
    Frame frame{kind, m_received.mid(qsizetype(k4::host::kFrameHeader), qsizetype(length))};
    // Bytes beyond this frame stay in m_received. If they are still there when the next call is
    // issued, the host is treated as out of step.
    m_received.remove(0, whole);
    return frame;
}

} // namespace k4
