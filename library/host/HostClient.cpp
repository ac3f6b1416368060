#include "HostClient.h"

#include "NameText.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopedValueRollback>

#include <utility>

namespace k4 {

namespace {

QString Bytes(std::uint32_t count)
{
    return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
}

CallResult NotCompleted(const QString &text)
{
    return CallResult::notCompleted(text.toStdString());
}

} // namespace

HostClient::Outcome HostClient::start(const QString &host, const LibrarySearch &search,
                                      std::unique_ptr<CallWatcher> watcher,
                                      const LibraryEvents *events, int timeoutMs)
{
    std::unique_ptr<HostClient> client = begin(host, search, std::move(watcher), events, timeoutMs);
    const QString failure = client->waitUntilReady();
    if (!failure.isEmpty())
        return {nullptr, failure};
    return {std::move(client), {}};
}

std::unique_ptr<HostClient> HostClient::begin(const QString &host, const LibrarySearch &search,
                                              std::unique_ptr<CallWatcher> watcher,
                                              const LibraryEvents *events, int timeoutMs)
{
    std::unique_ptr<HostClient> client(
        new HostClient(host, search.find().file, std::move(watcher), events));
    client->m_search = search;
    client->m_timeoutMs = timeoutMs;
    client->m_starting = true;
    client->m_begun = client->startProcess(client->m_startFailure) == Launch::Loaded;
    return client;
}

QString HostClient::waitUntilReady()
{
    if (!std::exchange(m_starting, false))
        return m_startFailure;
    if (!m_begun)
        return m_startFailure; // the host itself could not be started
    QString why;
    switch (launch(why)) {
    case Launch::Loaded:
        m_startFailure.clear();
        break;
    case Launch::NotLoaded:
        m_startFailure = m_search.failureText(m_file, why);
        break;
    case Launch::NoHost:
    case Launch::OtherBuild:
        m_startFailure = why;
        break;
    case Launch::Ended:
        m_startFailure = m_search.failureText(
            m_file, QStringLiteral("the library's process ended while loading it (%1)").arg(why));
        break;
    }
    return m_startFailure;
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
}

HostClient::~HostClient()
{
    // The end that follows is the tool's own, not one to tell.
    QObject::disconnect(m_endWatch);
    if (!running())
        return;
    // The host ends when its input closes; one that does not is ended.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(1000)) {
        m_process->kill();
        m_process->waitForFinished(1000);
    } else if (m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0) {
        m_tag.clear(); // it ended what its library started itself
    }
    endGroup();
}

bool HostClient::running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

HostClient::Launch HostClient::startProcess(QString &why)
{
    forget();
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_host);
    m_process->setArguments(m_arguments);
    // What the library prints goes where the tool's own messages go.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Every process of the library inherits the tag, by which the last of them are found.
    m_tag = QStringLiteral("%1-%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    // Numbered from where a library cannot guess, so that an answer it forges is told apart.
    m_callNumber = QRandomGenerator::global()->generate();
    // The library's search path without entries that name the working directory.
    QProcessEnvironment environment = LibrarySearch::hostEnvironment();
    environment.insert(tagVariable(), m_tag);
    m_process->setProcessEnvironment(environment);
    formGroup(*m_process);
    m_process->start();
    if (!m_process->waitForStarted(-1)) {
        why = QStringLiteral("The library host %1 could not be started: %2")
                  .arg(QDir::toNativeSeparators(m_host), m_process->errorString());
        forget();
        return Launch::NoHost;
    }
    m_group = m_process->processId();
    return Launch::Loaded;
}

HostClient::Launch HostClient::launch(QString &why)
{
    // A host begun early is already loading; any other is started now.
    if (!std::exchange(m_begun, false)) {
        if (const Launch started = startProcess(why); started != Launch::Loaded)
            return started;
    }
    const std::optional<Frame> frame =
        awaitFrame(QStringLiteral("loading ") + LibrarySearch::fileName());
    k4::host::Ready ready;
    if (frame) {
        k4::host::Reader payload(reinterpret_cast<const std::uint8_t *>(frame->payload.data()),
                                 std::size_t(frame->payload.size()));
        if (frame->kind != k4::host::Message::Ready) {
            breakOff(QStringLiteral("its first message was no Ready message"));
        } else if (const k4::host::HostBuild build = k4::host::ReadyBuild(payload);
                   build != k4::host::kThisBuild) {
            // Not one frame more is understood: its frames may be laid out otherwise.
            endProcess(false);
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
    if (!frame || m_broken) {
        why = endReason();
        return Launch::Ended;
    }
    const QString path = fileFromHost(ready.text);
    if (!ready.loaded) {
        why = path; // the loader's reason
        endProcess(false);
        m_process->waitForFinished(-1);
        forget();
        return Launch::NotLoaded;
    }
    m_path = QDir::fromNativeSeparators(path); // as it was handed over
    m_exportNames = ready.exportNames;
    m_endWatch = QObject::connect(m_process.get(), &QProcess::finished, m_process.get(),
                                  [this] { noticeEnd(); });
    if (m_events)
        m_events->hostStarted({m_process->processId(), m_path, m_launchedBefore});
    m_launchedBefore = true;
    return Launch::Loaded;
}

CallResult HostClient::call(k4::Entry entry, k4::Arguments arguments)
{
    if (m_inCall)
        return NotCompleted(
            QStringLiteral("%1 was not called: another call was still waiting for the library.")
                .arg(k4::NameText(k4::Info(entry).name)));
    lookForEnd();
    CallResult result;
    {
        const QScopedValueRollback inCall(m_inCall, true);
        result = makeCall(entry, arguments);
    }
    // The host may have ended right after it answered, while the call still waited for events.
    noticeEnd();
    return result;
}

CallResult HostClient::makeCall(k4::Entry entry, k4::Arguments arguments)
{
    const k4::EntryInfo &info = k4::Info(entry);
    const QString name = k4::NameText(info.name);
    if (m_starting) {
        if (const QString failure = waitUntilReady(); !failure.isEmpty())
            return NotCompleted(QStringLiteral("%1 was not called: %2").arg(name, failure));
    }
    if (!running()) {
        QString why;
        const Launch launched = launch(why);
        if (launched == Launch::NotLoaded)
            why = QStringLiteral("it could not load %1: %2")
                      .arg(QDir::toNativeSeparators(m_file), why);
        else if (launched == Launch::OtherBuild)
            return NotCompleted(QStringLiteral("%1 was not called: %2").arg(name, why));
        if (launched != Launch::Loaded)
            return NotCompleted(
                QStringLiteral("%1 was not called: the library's process could not be started "
                               "again (%2).")
                    .arg(name, why));
    }

    m_callBefore = std::exchange(m_lastCall, name);
    // Nothing may come while no call waits: what did was not sent by the host's loop.
    m_received += m_process->readAllStandardOutput();
    if (!m_received.isEmpty())
        breakOff(QStringLiteral("it sent %1 while no call was waiting for an answer")
                     .arg(Bytes(std::uint32_t(m_received.size()))));
    m_request.clear();
    k4::host::Offered offered{};
    k4::host::EncodeCall(++m_callNumber, info, arguments, m_request, offered);
    if (!m_broken)
        m_process->write(reinterpret_cast<const char *>(m_request.data()),
                         qint64(m_request.size()));
    const std::optional<Frame> frame = m_broken ? std::nullopt : awaitFrame(name);
    if (frame && answersCall(*frame, info)) {
        k4::host::Reader payload(reinterpret_cast<const std::uint8_t *>(frame->payload.data()),
                                 std::size_t(frame->payload.size()));
        if (frame->kind == k4::host::Message::Returned) {
            CallResult result;
            if (k4::host::DecodeReturned(info, arguments, offered, payload, result))
                return result;
        } else if (frame->kind == k4::host::Message::Overrun) {
            k4::host::Overrun overrun;
            if (k4::host::DecodeOverrun(payload, overrun) && overrun.parameter < info.params.size())
                return overrunResult(info, overrun);
        }
        breakOff(QStringLiteral("its answer does not fit the call"));
    }
    const QString how = endReason();
    const QString text =
        QStringLiteral("%1 did not complete: the library's process ended (%2).\n\n%3")
            .arg(name, how, gone());
    tellEnded(how, text, false);
    return NotCompleted(text);
}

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
    const k4::host::CallTag sent{m_callNumber, std::uint8_t(entry.entry)};
    if (tag == sent)
        return true;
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

void HostClient::breakOff(const QString &why)
{
    if (!m_broken)
        m_brokenWhy = why;
    m_broken = true;
}

CallResult HostClient::overrunResult(const k4::EntryInfo &entry, const k4::host::Overrun &overrun)
{
    if (overrun.input)
        return NotCompleted(
            QStringLiteral("%1 wrote into its input %2; nothing it returned is used.")
                .arg(k4::NameText(entry.name), k4::NameText(entry.params[overrun.parameter].name)));
    const QString what =
        QStringLiteral("%1 the %2 offered for its %3")
            .arg(overrun.before ? QStringLiteral("before") : QStringLiteral("beyond"),
                 Bytes(overrun.offered), k4::NameText(entry.params[overrun.parameter].name));
    if (!overrun.trapped)
        return NotCompleted(QStringLiteral("%1 wrote %2 %3; nothing it returned is used.")
                                .arg(k4::NameText(entry.name), Bytes(overrun.beyond), what));
    // The host ends right after it has said so.
    if (!m_process->waitForFinished(2000))
        endProcess(false);
    forget();
    const QString text = QStringLiteral("%1 went at least %2 %3 and was stopped there; "
                                        "nothing it returned is used.\n\nThe library's process "
                                        "has ended. %4")
                             .arg(k4::NameText(entry.name), Bytes(overrun.beyond), what, gone());
    tellEnded(QStringLiteral("stopped where it wrote outside what it was offered"), text, false);
    return NotCompleted(text);
}

std::optional<HostClient::Frame> HostClient::takeFrame()
{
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
    m_received.remove(0, whole);
    return frame;
}

} // namespace k4
