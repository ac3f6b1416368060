// A session on Windows: not yet reached through a named pipe; every attempt says so.
#include "SessionPlace.h"

#include <QCoreApplication>

#include <windows.h>

namespace k4::session {

namespace {

QString NotYet()
{
    return QStringLiteral("k4call sessions are not available on Windows yet");
}

} // namespace

bool Channel::take(Frame &frame)
{
    return TakeFrame(m_in, frame, m_broken);
}

QString SessionFolder(QString &error)
{
    error = NotYet();
    return {};
}

std::unique_ptr<Channel> ConnectSession(const QString &, const QString &, bool &missing,
                                        QString &error)
{
    missing = false;
    error = NotYet();
    return nullptr;
}

std::unique_ptr<Listener> Listen(const QString &, const QString &, bool &taken, QString &error)
{
    taken = false;
    error = NotYet();
    return nullptr;
}

bool SessionHeld(const QString &, const QString &)
{
    return false;
}

bool StartDetached(const QString &, QStringList, const QString &, StartedProcess &, QString &error)
{
    error = NotYet();
    return false;
}

std::string ReadyLine(StartedProcess &)
{
    return {};
}

void KeepFromChildren(std::intptr_t) {}

void TellReady(std::intptr_t, const std::string &) {}

bool ProcessRuns(std::int64_t processId)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(processId));
    if (!process)
        return false;
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

} // namespace k4::session
