// How the library host ended, told once, and what is forgotten with it; what differs per
// platform lies in HostClient_unix.cpp and HostClient_win.cpp, the texts in CallCauseText.cpp.
#include "HostClient.h"

#include "CallCauseText.h"

namespace k4 {

CallCause HostClient::endCause()
{
    CallCause cause;
    if (m_process->state() != HostProcess::NotRunning) {
        cause.kind = broken() ? CallCause::Kind::ProtocolFault : CallCause::Kind::PipeClosed;
        cause.detail = m_brokenWhy.toStdString();
        endProcess(std::nullopt);
        m_process->waitForFinished(-1);
    } else {
        cause = howEnded();
    }
    forget();
    return cause;
}

CallCause HostClient::howEnded() const
{
    if (m_ending)
        return *m_ending;
    if (std::optional<CallCause> crashed = crash())
        return *crashed;
    CallCause cause;
    cause.status = m_process->exitCode();
    if (cause.status == k4::host::kLateWriteExit) {
        cause.kind = CallCause::Kind::WroteAfterReturn;
        // Stopped during a call, the write was into the memory of the call before it.
        cause.call = (m_state == State::Calling ? m_callBefore : m_lastCall).toStdString();
    }
    return cause;
}

void HostClient::lookForEnd()
{
    if (m_state == State::Calling || m_state == State::Starting || !m_process)
        return;
    m_process->waitForFinished(0);
    noticeEnd();
}

void HostClient::noticeEnd()
{
    // A host still loading is told by its start.
    if (m_state == State::Calling || m_state == State::Starting || !m_process ||
        m_process->state() != HostProcess::NotRunning)
        return;
    const CallCause cause = howEnded();
    QObject::disconnect(m_endWatch);
    // Nothing of it moves a later host's steps on.
    QObject::disconnect(m_process.get(), nullptr, &m_advance, nullptr);
    // This may run in the process object's own signal: it goes once control is back in the
    // event loop.
    m_process.release()->deleteLater();
    forget();
    m_state = idleState();
    tellEnded(cause, EndedOutsideCallText(cause), true);
}

void HostClient::tellEnded(const CallCause &cause, const QString &text, bool outsideCall) const
{
    if (m_events)
        m_events->hostEnded({HowEndedText(cause), text, outsideCall, cause});
}

void HostClient::endProcess(std::optional<CallCause> why)
{
    if (!running())
        return;
    if (why)
        m_ending = std::move(why);
    endGroup();
    m_process->kill();
}

void HostClient::forget()
{
    QObject::disconnect(m_endWatch);
    endGroup();
    m_group = 0;
    m_process.reset();
    m_received.clear();
    m_outputClosed = false;
    m_brokenWhy.clear();
    m_lastCall.clear();
    m_callBefore.clear();
    m_ending.reset();
}

} // namespace k4
