#pragma once

// A process of another parent held from the moment it is known to run, so that a look or a
// kill meant for it never reaches a process that took its id later: Wine hands an ended
// process's id to the next one soon after, and Linux does once its ids wrap.
#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

class HeldProcess {
public:
    explicit HeldProcess(qint64 id)
    {
        if (id <= 0)
            return;
#if defined(Q_OS_UNIX)
        m_handle = int(::syscall(SYS_pidfd_open, pid_t(id), 0));
#else
        m_handle = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, DWORD(id));
#endif
    }
    HeldProcess(const HeldProcess &) = delete;
    HeldProcess &operator=(const HeldProcess &) = delete;
    ~HeldProcess()
    {
#if defined(Q_OS_UNIX)
        if (m_handle >= 0)
            ::close(m_handle);
#else
        if (m_handle)
            CloseHandle(m_handle);
#endif
    }

    // Ended (a zombie left for its parent counts), or not there when it was held.
    bool gone() const
    {
#if defined(Q_OS_UNIX)
        pollfd ended{m_handle, POLLIN, 0};
        return m_handle < 0 || ::poll(&ended, 1, 0) > 0;
#else
        return !m_handle || WaitForSingleObject(m_handle, 0) == WAIT_OBJECT_0;
#endif
    }

    // As another program (a task manager, kill -9) ends it.
    void kill() const
    {
#if defined(Q_OS_UNIX)
        if (m_handle >= 0)
            ::syscall(SYS_pidfd_send_signal, m_handle, SIGKILL, nullptr, 0);
#else
        if (m_handle)
            TerminateProcess(m_handle, 1);
#endif
    }

private:
#if defined(Q_OS_UNIX)
    int m_handle = -1;
#else
    HANDLE m_handle = nullptr;
#endif
};
