#include "StandardInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

qint64 StandardInput::readData(char *data, qint64 most)
{
#if defined(_WIN32)
    const int got = _read(0, data, unsigned(std::min<qint64>(most, 1 << 30)));
#else
    ssize_t got = 0;
    do {
        got = ::read(STDIN_FILENO, data, std::size_t(most));
    } while (got < 0 && errno == EINTR);
#endif
    if (got < 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    m_ended = got == 0;
    return got;
}
