/*
 * Tells on the terminal what a waiting call is doing and turns counted interrupts into action. The
 * start of a wait stores the call's name and the way to end the process, and the end of the wait
 * drops the latter. In between, the count is compared with the one last acted on, so a rise is
 * handled once.
 */
#include "TerminalWatcher.h"

#include "Interrupt.h"

#include <utility>

TerminalWatcher::TerminalWatcher(bool timeoutGiven, std::function<void(const QString &)> tell)
    : m_timeoutGiven(timeoutGiven)
    , m_tell(std::move(tell))
{
}

void TerminalWatcher::waitShown(const QString &entryPoint, std::function<void()> endProcess)
{
    m_what = entryPoint;
    m_end = std::move(endProcess);
    m_interruptsSeen = 0;
    look();
}

void TerminalWatcher::waited(int seconds)
{
    if (seconds < kQuietSeconds || m_toldQuiet || m_timeoutGiven)
        return;
    // Once in a run: repeats of a slow call would say it again and again.
    m_toldQuiet = true;
    m_tell(
        QStringLiteral("no answer from the library's process for %1 s (%2); %3 (--timeout "
                       "SECONDS ends such a call by itself)")
            .arg(seconds)
            .arg(m_what, RepeatInterrupt::active()
                             ? QStringLiteral("Ctrl+C ends the repeats after it, Ctrl+C twice ends "
                                              "the library's process")
                             : QStringLiteral("Ctrl+C ends k4call")));
}

void TerminalWatcher::waitEnded()
{
    m_end = nullptr;
}

void TerminalWatcher::look()
{
    const int interrupts = RepeatInterrupt::count();
    if (!m_end || interrupts == m_interruptsSeen)
        return;
    if (m_interruptsSeen == 0)
        m_tell(QStringLiteral("Ctrl+C: waiting for %1, which is under way, then the repeats end; "
                              "Ctrl+C again ends the library's process")
                   .arg(m_what));
    m_interruptsSeen = interrupts;
    // The action is taken out of m_end before it runs, so a further Ctrl+C finds it empty and
    // cannot run it twice.
    if (interrupts >= 2)
        std::exchange(m_end, nullptr)();
}
