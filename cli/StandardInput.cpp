#include "StandardInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

qint64 StandardInput::readData(char *data, qint64 most)
{
#if defined(_WIN32)
    int got = _read(0, data, unsigned(std::min<qint64>(most, 1 << 30)));
#else
    ssize_t got = 0;
    do {
        got = ::read(STDIN_FILENO, data, std::size_t(most));
    } while (got < 0 && errno == EINTR);
#endif
#if defined(_WIN32)
    // However the writer's end went (closed, or the pipe disconnected), nothing more comes; the
    // run time takes only a closed one for the end.
    if (got < 0 && (_doserrno == ERROR_PIPE_NOT_CONNECTED || _doserrno == ERROR_NO_DATA))
        got = 0;
    if (got < 0) {
        setErrorString(qt_error_string(int(_doserrno)));
        return -1;
    }
#else
    if (got < 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
#endif
    m_ended = got == 0;
    return got;
}
