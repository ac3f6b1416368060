// How the library host ended, told once, and what is forgotten with it; what differs per
// platform lies in HostClient_unix.cpp and HostClient_win.cpp.
#include "HostClient.h"

#include <QProcess>

namespace k4 {

QString HostClient::gone()
{
    return QStringLiteral("Connections that the library held are gone; the next call starts it "
                          "again.");
}

QString HostClient::endReason()
{
    QString reason;
    if (m_process->state() != QProcess::NotRunning) {
        reason = m_broken ? QStringLiteral("a protocol fault: %1, so nothing more it sends can be "
                                           "trusted, and it was ended")
                                .arg(m_brokenWhy)
                          : QStringLiteral("it closed its pipe");
        endProcess(false);
        m_process->waitForFinished(-1);
    } else {
        reason = howEnded();
    }
    forget();
    return reason;
}

QString HostClient::howEnded() const
{
    if (m_endedByOperator)
        return QStringLiteral("ended by the operator");
    if (m_endedByTimeout)
        return QStringLiteral("ended after the %1 s allowed for a call")
            .arg(QString::number(m_timeoutMs / 1000.0));
    if (const QString fault = faultName(); !fault.isEmpty())
        return fault;
    if (m_process->exitCode() == k4::host::kLateWriteExit) {
        // Stopped during a call, the write was into the memory of the call before it.
        const QString after = m_inCall ? m_callBefore : m_lastCall;
        return QStringLiteral("stopped where the library wrote into memory lent to %1 after that "
                              "call had returned; exit status %2")
            .arg(after.isEmpty() ? QStringLiteral("a call") : after)
            .arg(m_process->exitCode());
    }
    if (m_process->exitCode() == k4::host::kPipeClosedExit)
        return QStringLiteral("the library closed the pipe through which its process answers "
                              "the tool, as closing its standard streams or every descriptor "
                              "does; exit status %1")
            .arg(m_process->exitCode());
    return QStringLiteral("exit status %1").arg(m_process->exitCode());
}

void HostClient::lookForEnd()
{
    if (m_inCall || m_starting || !m_process)
        return;
    m_process->waitForFinished(0);
    noticeEnd();
}

void HostClient::noticeEnd()
{
    // A host still loading is told by its start.
    if (m_inCall || m_starting || !m_process || m_process->state() != QProcess::NotRunning)
        return;
    const QString how = howEnded();
    QObject::disconnect(m_endWatch);
    // This may run in the process object's own signal: it goes once control is back in the
    // event loop.
    m_process.release()->deleteLater();
    forget();
    tellEnded(how,
              QStringLiteral("The library's process ended (%1) while no call was waiting for "
                             "it.\n\n%2")
                  .arg(how, gone()),
              true);
}

void HostClient::tellEnded(const QString &how, const QString &text, bool outsideCall) const
{
    if (m_events)
        m_events->hostEnded({how, text, outsideCall});
}

void HostClient::endProcess(bool byOperator)
{
    if (!running())
        return;
    m_endedByOperator = byOperator;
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
    m_broken = false;
    m_brokenWhy.clear();
    m_lastCall.clear();
    m_callBefore.clear();
    m_endedByOperator = false;
    m_endedByTimeout = false;
}

} // namespace k4
