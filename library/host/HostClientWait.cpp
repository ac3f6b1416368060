// The wait for the library host's next frame. A quick answer is looked for here, without any
// event; a longer one is left to the host's events (its output, its end, the time limit), which
// move the step on in whatever event loop runs, or in block() without one. A caller that wants
// the result before it goes on waits with the front end's CallWait.
#include "HostClient.h"

#include <algorithm>

namespace k4 {

namespace {

// A call answered within this long is waited for without the front end's wait: no window can
// tell, and input made meanwhile comes as if made right after.
constexpr qint64 kQuickWaitMs = 5;
constexpr qint64 kLookNs = 300'000;

} // namespace

void HostClient::awaitFrame(const QString &what, FrameCame then)
{
    std::optional<Frame> frame = takeFrame();
    QElapsedTimer quick;
    quick.start();
    const auto waiting = [&] {
        return !frame && hostMayAnswer();
    };
    // The first moments by looking without sleeping: most calls end within them, and a
    // sleeping tool wakes late.
    while (waiting() && quick.nsecsElapsed() < kLookNs) {
        m_process->waitForReadyRead(0);
        frame = takeFrame();
    }
    while (waiting() && quick.elapsed() < kQuickWaitMs) {
        m_process->waitForReadyRead(int(std::max<qint64>(1, kQuickWaitMs - quick.elapsed())));
        frame = takeFrame();
    }
    if (!waiting()) {
        if (!frame && !broken() && m_process)
            frame = takeFrame(); // the last bytes may have come with the end of the process
        then(frame);
        return;
    }
    m_step = Step{what, quick, std::move(then)};
    ++m_steps;
    if (m_timeoutMs > 0)
        m_limit.start(int(std::max<qint64>(0, m_timeoutMs - quick.elapsed())));
    // What came between the looks and the connection's first event.
    m_advance.start(0);
}

void HostClient::advance()
{
    if (!m_step)
        return;
    std::optional<Frame> frame;
    if (!broken() && m_process)
        frame = takeFrame();
    if (!frame && hostMayAnswer())
        return;
    m_advance.stop();
    m_limit.stop();
    const FrameCame then = std::move(m_step->then);
    m_step.reset();
    then(frame);
    if (m_stepOver)
        m_stepOver();
}

void HostClient::timeUp()
{
    if (!m_step || !running())
        return;
    endProcess(std::nullopt);
    // Unless the operator ended it first.
    if (!m_ending) {
        CallCause timedOut;
        timedOut.kind = CallCause::Kind::TimedOut;
        timedOut.limitMs = m_timeoutMs;
        m_ending = timedOut;
    }
}

void HostClient::blockFor(int ms)
{
    if (!m_step)
        return;
    if (m_timeoutMs > 0) {
        const qint64 left = m_timeoutMs - m_step->since.elapsed();
        if (left <= 0) {
            timeUp();
            // Killed, it ends at once; its end is the step's.
            m_process->waitForFinished(-1);
        }
        ms = int(std::clamp<qint64>(left, 1, ms));
    }
    // A host that ended is told by the same wait: it returns at once then.
    if (hostMayAnswer())
        m_process->waitForReadyRead(ms);
    advance();
}

void HostClient::waitUntil(const std::function<bool()> &over)
{
    // What a wait sees of the step under way.
    class StepWaiting final : public CallWait::Waiting {
    public:
        explicit StepWaiting(HostClient &client)
            : m_client(client)
            , m_step(client.m_steps)
            , m_since(client.m_step->since)
            , m_what(client.m_step->what)
        {
        }
        bool over() const override { return !m_client.m_step || m_client.m_steps != m_step; }
        void block(int ms) override
        {
            if (!over())
                m_client.blockFor(ms);
        }
        void onOver(std::function<void()> over) override { m_client.m_stepOver = std::move(over); }
        void stop() override
        {
            if (over())
                return;
            CallCause stopped;
            stopped.kind = CallCause::Kind::Stopped;
            m_client.endProcess(stopped);
        }
        const QElapsedTimer &since() const override { return m_since; }
        QString what() const override { return m_what; }
        CallWatcher *watcher() const override { return m_client.m_watcher.get(); }

    private:
        HostClient &m_client;
        std::uint64_t m_step;
        QElapsedTimer m_since;
        QString m_what;
    };

    // Each step is waited for as one: the library's loading, then the call's answer.
    while (!over() && m_step) {
        StepWaiting waiting(*this);
        m_wait->wait(waiting);
        m_stepOver = nullptr;
    }
}

} // namespace k4
