/*
 * Copies the pipe's descriptors before replacing 0 and 1, and repeats a read or write only on
 * EINTR.
 */
#include "HostStreams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

HostStreams TakeStandardStreams()
{
    HostStreams streams;
    streams.in = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    streams.out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY);
    // Closes the pipe's original descriptor 0, so the copy must exist by now.
    dup2(nothing, STDIN_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // A number up to 2, possible when a standard descriptor was closed at the start, stays open.
    if (nothing > STDERR_FILENO)
        close(nothing);
    return streams;
}

int ReadSome(int file, void *to, std::size_t count)
{
    for (;;) {
        const ssize_t got = read(file, to, count);
        if (got >= 0 || errno != EINTR)
            return int(got);
    }
}

int WriteSome(int file, const void *from, std::size_t count)
{
    for (;;) {
        const ssize_t put = write(file, from, count);
        // A short count is returned as it is; WriteAll sends the rest.
        if (put >= 0 || errno != EINTR)
            return int(put);
    }
}
