// The far end of the host call's floor: reads frames of REQUEST bytes from its standard
// input and answers each with ANSWER bytes on its standard output, until its input ends. It
// does nothing else, so that the round trip is the pipe's own.
//   k4bench_pipe_echo REQUEST ANSWER
#include <cstdlib>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#define read _read
#define write _write
#else
#include <unistd.h>
#endif

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
#if defined(_WIN32)
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
    std::vector<char> request(std::size_t(std::atoi(argv[1])));
    const std::vector<char> answer(std::size_t(std::atoi(argv[2])), '\0');
    for (;;) {
        for (std::size_t got = 0; got < request.size();) {
            const int now = int(read(0, request.data() + got, unsigned(request.size() - got)));
            if (now <= 0)
                return 0;
            got += std::size_t(now);
        }
        if (write(1, answer.data(), unsigned(answer.size())) != int(answer.size()))
            return 1;
    }
}
