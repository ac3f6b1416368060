#include "SessionServer.h"

#include "SessionMessages.h"
#include "SessionPlace.h"
#include "SessionState.h"

#include "HostClient.h"
#include "LibraryEvents.h"
#include "LibraryExports.h"
#include "LibraryStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace k4::session {

namespace {

#if !defined(_WIN32)
int gSignalPipe[2] = {-1, -1};

void OnSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t wrote = ::write(gSignalPipe[1], &byte, 1);
}
#endif

QString Minutes(int seconds)
{
    if (seconds % 60 != 0)
        return QStringLiteral("%1 s").arg(seconds);
    return seconds == 60 ? QStringLiteral("1 minute")
                         : QStringLiteral("%1 minutes").arg(seconds / 60);
}

void Log(const QString &text)
{
    const QByteArray bytes = QStringLiteral("k4call session: %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

class Server;

// How long the session looks for the next frame of the k4call that holds it before it sleeps.
constexpr std::int64_t kLookNs = 300'000;

struct Client {
    std::unique_ptr<Channel> channel;
    std::unique_ptr<Watch> notifier;
    std::optional<Hello> hello;
    bool toldQueued = false;
};

class Server {
public:
    explicit Server(const ServerOptions &options)
        : m_options(options)
    {
    }

    bool start(QString &failure, bool &taken);
    void run();

private:
    void acceptWaiting();
    void readFrom(Client *client);
    void drop(Client *client);
    void promote();
    void release();
    void makeCall(const Frame &frame);
    // The call's result to its k4call; `later`: it came as an event, after makeCall() returned.
    void answer(std::uint32_t number, const k4::CallResult &result, bool later);
    bool asksOtherLibrary(const Hello &hello, QString &why) const;
    // `asked`, when given, is sent `answer` once the state says the session ended.
    void end(const QString &reason, Client *asked = nullptr,
             const std::vector<std::uint8_t> &answer = {});
    void saveState();
    void send(Client &client, const std::vector<std::uint8_t> &bytes);
    Client *find(Client *client);

    ServerOptions m_options;
    k4::LibraryEvents m_events;
    k4::StartedLibrary m_started;
    k4::HostClient *m_host = nullptr;
    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<Watch> m_accepting;
    std::unique_ptr<QSocketNotifier> m_signals;
    std::deque<std::unique_ptr<Client>> m_clients; // in the order they came
    Client *m_holder = nullptr;
    bool m_inCall = false;
    bool m_sending = false; // within the host's send(), which may answer at once
    QTimer m_endLater;      // an end held back by a call, made once the call is done with
    bool m_ending = false;
    QString m_endAfterCall; // an end asked for while a call was made
    QTimer m_idle;
    SessionState m_state;
    std::string m_endedHow, m_endedText; // the last end of the library host
    std::vector<std::uint8_t> m_out;
    CallArguments m_call;
    std::array<std::vector<std::uint8_t>, kMostParameters> m_bytes;
};

bool Server::start(QString &failure, bool &taken)
{
    m_listener = Listen(m_options.folder, m_options.name, taken, failure);
    if (!m_listener)
        return false;
    k4::LibraryStartOptions start = k4::LibraryStartOptions::forProgram(
        QCoreApplication::applicationDirPath(), m_options.simulator, k4::LibraryPlace::Host);
    if (!m_options.file.isEmpty())
        start.search = k4::LibrarySearch::forFile(m_options.file);
    start.events = &m_events;
    start.timeoutMs = m_options.timeoutMs;
    start.tool = QStringLiteral("k4call");
    m_events.onHostStarted([this](const k4::LibraryEvents::HostStarted &started) {
        m_state.hostProcessId = started.processId;
        m_endedHow.clear();
        m_endedText.clear();
    });
    m_events.onHostEnded([this](const k4::LibraryEvents::HostEnded &ended) {
        m_state.hostProcessId = 0;
        m_endedHow = ended.how.toStdString();
        m_endedText = ended.text.toStdString();
        Log(QStringLiteral("the library's process ended (%1)").arg(ended.how));
        // An end during a call is told with the call; one between calls at once.
        if (ended.outsideCall && m_holder) {
            m_out.clear();
            EncodeTexts(Kind::HostEnded, {m_endedHow, m_endedText}, m_out);
            send(*m_holder, m_out);
        }
    });
    m_started = k4::StartLibrary(std::move(start));
    if (!m_started) {
        failure = m_started.failure;
        m_listener.reset();
        QFile::remove(QDir(m_options.folder).filePath(m_options.name + QStringLiteral(".socket")));
        return false;
    }
    m_host = dynamic_cast<k4::HostClient *>(m_started.library.get());
    m_state.name = m_options.name;
    m_state.library = QDir::toNativeSeparators(m_started.path);
    m_state.processId = QCoreApplication::applicationPid();
    m_state.started = m_state.lastUse = QDateTime::currentDateTimeUtc();
    m_state.idleSeconds = m_options.idleSeconds;
    saveState();
    return true;
}

void Server::run()
{
    m_accepting = WatchListener(*m_listener, [this] { acceptWaiting(); });
#if !defined(_WIN32)
    if (::pipe(gSignalPipe) == 0) {
        m_signals = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(m_signals.get(), &QSocketNotifier::activated, [this] {
            char signal = 0;
            [[maybe_unused]] const ssize_t got = ::read(gSignalPipe[0], &signal, 1);
            end(QStringLiteral("ended by signal %1").arg(int(signal)));
        });
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, OnSignal);
    }
#endif
    m_idle.setSingleShot(true);
    m_idle.setInterval(std::chrono::seconds(m_options.idleSeconds));
    QObject::connect(&m_idle, &QTimer::timeout, [this] {
        if (!m_holder && !m_inCall)
            end(QStringLiteral("idle for %1").arg(Minutes(m_options.idleSeconds)));
    });
    m_idle.start();
    m_endLater.setSingleShot(true);
    QObject::connect(&m_endLater, &QTimer::timeout, [this] { end(m_endAfterCall); });
    QCoreApplication::exec();
}

void Server::acceptWaiting()
{
    QString refused;
    while (std::unique_ptr<Channel> channel = m_listener->accept(refused)) {
        if (!refused.isEmpty()) {
            Log(refused);
            m_out.clear();
            EncodeTexts(Kind::Refused, {refused.toStdString()}, m_out);
            channel->send(m_out);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->channel = std::move(channel);
        Client *at = client.get();
        client->notifier = WatchChannel(*client->channel, [this, at] { readFrom(at); });
        m_clients.push_back(std::move(client));
    }
}

Client *Server::find(Client *client)
{
    for (const std::unique_ptr<Client> &each : m_clients) {
        if (each.get() == client)
            return client;
    }
    return nullptr;
}

void Server::send(Client &client, const std::vector<std::uint8_t> &bytes)
{
    // A k4call that went away is noticed when its connection is read.
    client.channel->send(bytes);
}

void Server::readFrom(Client *client)
{
    // An end held back by a call comes before anything more is read.
    if (!find(client) || m_ending || !m_endAfterCall.isEmpty())
        return;
    const bool open = client->channel->fill();
    Frame frame;
    // The k4call that holds the session sends its next call at once: looked for a moment, so
    // that it is not met by the wake of a process that slept.
    while (find(client) && !(client == m_holder && m_inCall) &&
           (client->channel->take(frame) ||
            (client == m_holder && !m_ending && client->channel->look(kLookNs) &&
             client->channel->take(frame)))) {
        if (!client->hello) {
            Hello hello;
            if (!Decode(frame, hello)) {
                m_out.clear();
                EncodeTexts(Kind::Refused,
                            {"the session does not understand this k4call (another version?)"},
                            m_out);
                send(*client, m_out);
                drop(client);
                return;
            }
            if (hello.purpose == Purpose::Status) {
                m_out.clear();
                EncodeTexts(Kind::Status, {StateText(m_state).toStdString()}, m_out);
                send(*client, m_out);
                drop(client);
                return;
            }
            client->hello = hello;
            promote();
        } else if (client == m_holder && frame.is(k4::host::Message::Call)) {
            makeCall(frame);
        } else {
            drop(client);
            return;
        }
    }
    // A holder that went away during its call is dropped once the call is back.
    if (find(client) && (!open || client->channel->broken()) && !(client == m_holder && m_inCall))
        drop(client);
}

// Its watch may be the one whose signal runs now: it goes once control is back in the loop.
void Forget(Client &client)
{
    client.notifier.reset();
}

void Server::drop(Client *client)
{
    const bool held = client == m_holder;
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->get() == client) {
            Forget(**it);
            m_clients.erase(it);
            break;
        }
    }
    if (held)
        release();
}

void Server::release()
{
    m_holder = nullptr;
    m_state.heldBy = 0;
    m_state.lastUse = QDateTime::currentDateTimeUtc();
    promote();
    if (!m_holder)
        m_idle.start();
}

bool Server::asksOtherLibrary(const Hello &hello, QString &why) const
{
    switch (hello.asked) {
    case Asked::Any:
        return false;
    case Asked::Simulator:
        if (m_options.simulator)
            return false;
        why = QStringLiteral("the session %1 holds %2, not the simulated controller")
                  .arg(m_options.name, m_state.library);
        return true;
    case Asked::File: {
        const QString asked = QFileInfo(QString::fromStdString(hello.file)).canonicalFilePath();
        if (!m_options.simulator && asked == QFileInfo(m_started.path).canonicalFilePath())
            return false;
        why = QStringLiteral("the session %1 holds %2%3, not %4")
                  .arg(m_options.name, m_state.library,
                       m_options.simulator ? QStringLiteral(" (the simulated controller)")
                                           : QString(),
                       QDir::toNativeSeparators(QString::fromStdString(hello.file)));
        return true;
    }
    }
    return false;
}

void Server::promote()
{
    while (!m_holder && !m_inCall && !m_ending) {
        Client *next = nullptr;
        for (const std::unique_ptr<Client> &client : m_clients) {
            if (client->hello) {
                next = client.get();
                break;
            }
        }
        if (!next)
            break;
        const Hello &hello = *next->hello;
        if (hello.purpose == Purpose::End) {
            std::vector<std::uint8_t> ended;
            EncodeNumber(Kind::Ended, std::uint64_t(m_state.calls), ended);
            end(QStringLiteral("ended by k4call --end (process %1)").arg(hello.processId), next,
                ended);
            return;
        }
        QString why;
        if (asksOtherLibrary(hello, why)) {
            m_out.clear();
            EncodeTexts(Kind::Refused, {why.toStdString()}, m_out);
            send(*next, m_out);
            drop(next);
            continue;
        }
        m_idle.stop();
        m_holder = next;
        if (m_host)
            m_host->lookForEnd();
        Welcome welcome;
        if (const std::optional<k4::LibraryExports> exports = k4::ExportsOf(*m_started.library)) {
            welcome.file = exports->file.toStdString();
            welcome.exportNames = exports->names;
        }
        welcome.sessionProcessId = std::uint64_t(m_state.processId);
        const bool hostRuns = !m_host || m_host->running();
        welcome.hostProcessId = hostRuns ? std::uint64_t(m_state.hostProcessId) : 0;
        if (!hostRuns) {
            welcome.endedHow = m_endedHow;
            welcome.endedText = m_endedText;
        }
        m_out.clear();
        Encode(welcome, m_out);
        send(*next, m_out);
        m_state.heldBy = std::int64_t(hello.processId);
    }
    // The others are told whom they wait for, once.
    for (const std::unique_ptr<Client> &client : m_clients) {
        if (m_holder && client.get() != m_holder && client->hello && !client->toldQueued) {
            client->toldQueued = true;
            m_out.clear();
            EncodeNumber(Kind::Queued, std::uint64_t(m_state.heldBy), m_out);
            send(*client, m_out);
        }
    }
}

void Server::makeCall(const Frame &frame)
{
    k4::host::Reader payload = frame.reader();
    std::uint32_t number = 0;
    const bool decoded = k4::host::DecodeCall(
        payload, number, m_call, [this](std::size_t index, std::uint32_t bytes) {
            m_bytes[index].assign(std::max<std::uint32_t>(bytes, 1), 0);
            return m_bytes[index].data();
        });
    Client *holder = m_holder;
    if (!decoded) {
        m_out.clear();
        EncodeTexts(Kind::Refused, {"the session cannot read this call"}, m_out);
        send(*holder, m_out);
        drop(holder);
        return;
    }
    if (m_host)
        m_host->setTimeoutMs(int(holder->hello->timeoutMs));
    // Nothing more of this k4call is read while its call is made.
    holder->notifier->setEnabled(false);
    m_inCall = true;
    if (!m_host) {
        answer(number, m_started.library->call(m_call.entry().entry, m_call.arguments()), false);
        return;
    }
    // The answer comes as an event of the host, in the session's own event loop, which serves
    // the other k4call meanwhile: --sessions, a turn asked for, an end (held until the answer).
    m_sending = true;
    m_host->send(
        m_call.entry().entry, m_call.arguments(),
        [this, number](const k4::CallResult &result) { answer(number, result, !m_sending); });
    m_sending = false;
}

void Server::answer(std::uint32_t number, const k4::CallResult &result, bool later)
{
    m_inCall = false;
    ++m_state.calls;
    m_out.clear();
    if (result.state() == k4::CallResult::State::NotCompleted)
        EncodeTexts(Kind::NotCompleted, {result.reason()}, m_out);
    else
        k4::host::EncodeReturned(number, m_call, result, m_out);
    Client *holder = find(m_holder);
    if (holder) {
        send(*holder, m_out);
        holder->notifier->setEnabled(true);
    }
    if (!m_endAfterCall.isEmpty()) {
        // Not from within the host's client, which the end destroys.
        m_endLater.start(0);
        return;
    }
    // What the holder sent meanwhile, its next call or its leaving, is read now; an answer given
    // at once goes back to the loop that read the call.
    if (holder && later)
        readFrom(holder);
}

void Server::saveState()
{
    QString error;
    if (!WriteState(m_options.folder, m_state, error))
        Log(QStringLiteral("the state cannot be written: %1").arg(error));
}

void Server::end(const QString &reason, Client *asked, const std::vector<std::uint8_t> &answer)
{
    if (m_ending)
        return;
    // The library the call waits in stays until the call has come back.
    if (m_inCall) {
        if (asked)
            send(*asked, answer);
        m_endAfterCall = reason;
        return;
    }
    m_ending = true;
    Log(reason);
    // The library is unloaded as at any end, its host with it.
    m_started = k4::StartedLibrary();
    m_host = nullptr;
    m_state.hostProcessId = 0;
    m_state.heldBy = 0;
    m_state.endReason = reason;
    m_state.ended = QDateTime::currentDateTimeUtc();
    saveState();
    // Told only now, so that whatever the k4call that asked runs next finds the session ended.
    if (asked)
        send(*asked, answer);
    QFile::remove(QDir(m_options.folder).filePath(m_options.name + QStringLiteral(".socket")));
    for (const std::unique_ptr<Client> &client : m_clients)
        Forget(*client);
    m_clients.clear();
    m_holder = nullptr;
    m_accepting->setEnabled(false);
    m_listener.reset();
    QCoreApplication::quit();
}

} // namespace

int RunSessionServer(const ServerOptions &options)
{
    if (options.ready >= 0)
        KeepFromChildren(options.ready);
    Server server(options);
    QString failure;
    bool taken = false;
    if (!server.start(failure, taken)) {
        if (!taken)
            Log(failure);
        if (options.ready >= 0)
            TellReady(options.ready, taken ? "taken\n" : "failed\n" + failure.toStdString());
        return taken ? 0 : 1;
    }
    if (options.ready >= 0)
        TellReady(options.ready, "ok\n");
    server.run();
    return 0;
}

} // namespace k4::session
