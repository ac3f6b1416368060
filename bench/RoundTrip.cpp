/*
 * Times a small call through the library host and a bare pipe exchange with a child process, and
 * returns the median of each as one figure. HostCall does all the setting up first: it starts the
 * host, opens a connection and starts the pipe partner, so none of that is timed. It then discards
 * the warm-up rounds and lets the two measurements alternate. The floor ties this thread and the
 * partner to one processor for each exchange and frees the thread afterwards, so that the host's
 * calls run without that limit.
 */
#include "RoundTrip.h"

#include "HostClient.h"
#include "HostMessages.h"
#include "Program.h"
#include "TestConnection.h"

#include <array>
#include <chrono>
#include <functional>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawn so
// that the child gets the same environment.
extern char **environ;
#endif

namespace {

// The small call: a marker bit tested, two values in and one out.
constexpr std::int16_t kMarkerByte = 10;
constexpr std::uint8_t kBit = 3;
// What a person leaves between two presses is longer: the machine has gone idle by then, as it
// has after this.
constexpr auto kPause = std::chrono::milliseconds(1);
// The floor's exchange each way.
constexpr std::size_t kExchange = 1024;

// A child process that answers each request on a pipe: the floor, with nothing but the pipes,
// the partner and this thread on one processor.
class PipePartner {
public:
    // Both sizes go to the child on its command line and also fix the buffers here. The two sides
    // must agree on them, or pingPong() would wait for bytes that do not come.
    PipePartner(const std::string &program, std::size_t request, std::size_t answer)
        : m_request(request, '\0')
        , m_answer(answer, '\0')
    {
        const std::vector<std::string> arguments{program, std::to_string(request),
                                                 std::to_string(answer)};
#if defined(_WIN32)
        // Both ends of each pipe are made inheritable, because the child needs one end of each.
        // The ends kept here lose the flag again below.
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr;
        if (!CreatePipe(&childIn, &m_to, &inherited, 0) ||
            !CreatePipe(&m_from, &childOut, &inherited, 0))
            Fail("cannot make the floor's pipes");
        // If the child inherited the writing end of its own input, that input would not end when
        // the destructor closes m_to.
        SetHandleInformation(m_to, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(m_from, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // The quotes keep a path with spaces in one piece. With the sizes of HostCall the line
        // ends in 1024 1024.
        std::string commandLine = "\"" + program + ".exe\" " + arguments[1] + " " + arguments[2];
        PROCESS_INFORMATION child{};
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            nullptr, &startup, &child))
            Fail("cannot start " + program);
        CloseHandle(child.hThread);
        m_process = child.hProcess;
        // The child now holds its own copies. With the writing end closed here, a read from a
        // child that has ended fails instead of blocking.
        CloseHandle(childIn);
        CloseHandle(childOut);
#else
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            Fail("cannot make the floor's pipes");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        // The child must not keep the far ends: an open writing end of its own input would keep
        // that input from ever ending, and waitpid in the destructor has no time limit.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::vector<char *> argv;
        // posix_spawn takes pointers to writable characters, ended by a null pointer. The strings
        // must stay unchanged until the call returns, as argv points into them.
        std::vector<std::string> copies = arguments;
        for (std::string &argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // The result is an error number, not -1 with errno, so anything but 0 is a failure.
        if (posix_spawn(&m_process, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            Fail("cannot start " + program);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        m_to = toChild[1];
        m_from = fromChild[0];
#endif
    }

    // The order matters: closing m_to ends the partner's input, which is its sign to stop, and
    // only then is its end awaited. On POSIX the wait also collects the child's status, so no
    // zombie stays behind.
    ~PipePartner()
    {
#if defined(_WIN32)
        CloseHandle(m_to);
        WaitForSingleObject(m_process, 5000);
        CloseHandle(m_from);
        CloseHandle(m_process);
#else
        close(m_to);
        waitpid(m_process, nullptr, 0);
        close(m_from);
#endif
    }
    PipePartner(const PipePartner &) = delete;
    PipePartner &operator=(const PipePartner &) = delete;

    // This thread and the partner on the processor that this thread runs on now, until
    // release().
    void pinHere()
    {
        const std::uint32_t processor = k4::host::ThisProcessor();
#if defined(_WIN32)
        // A mask has one bit for each processor, so a higher number cannot be expressed and
        // nothing is pinned.
        if (processor >= 8 * sizeof(DWORD_PTR))
            return;
        const DWORD_PTR one = DWORD_PTR(1) << processor;
        // The call returns the mask that was in force before, or 0 on failure; release() relies on
        // both.
        m_threadMask = SetThreadAffinityMask(GetCurrentThread(), one);
        if (processor != m_processor && SetProcessAffinityMask(m_process, one))
            m_processor = processor;
#else
        if (processor >= CPU_SETSIZE)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        // The old mask has to be read before it is narrowed, or release() would restore the single
        // processor.
        sched_getaffinity(0, sizeof m_threadMask, &m_threadMask);
        sched_setaffinity(0, sizeof one, &one);
        // The partner is moved only when this thread has changed processors since the last
        // successful move. A failed move leaves m_processor as it was, so the next call tries
        // again.
        if (processor != m_processor && sched_setaffinity(m_process, sizeof one, &one) == 0)
            m_processor = processor;
#endif
    }

    // Only this thread gets its old mask back. The partner stays where it is, which is why
    // pinHere() can often skip moving it.
    void release()
    {
#if defined(_WIN32)
        if (m_threadMask != 0)
            SetThreadAffinityMask(GetCurrentThread(), m_threadMask);
#else
        sched_setaffinity(0, sizeof m_threadMask, &m_threadMask);
#endif
    }

    // One request out, its whole answer back.
    void pingPong()
    {
#if defined(_WIN32)
        DWORD put = 0;
        if (!WriteFile(m_to, m_request.data(), DWORD(m_request.size()), &put, nullptr))
            Fail("the floor's partner is gone");
        for (std::size_t got = 0; got < m_answer.size();) {
            DWORD now = 0;
            if (!ReadFile(m_from, m_answer.data() + got, DWORD(m_answer.size() - got), &now,
                          nullptr) ||
                now == 0)
                Fail("the floor's partner is gone");
            got += now;
        }
#else
        if (write(m_to, m_request.data(), m_request.size()) != ssize_t(m_request.size()))
            Fail("the floor's partner is gone");
        // A read from a pipe may return part of the answer, for example 600 bytes and then 424, so
        // it is repeated until all 1024 are there. Zero means that the partner closed its end.
        for (std::size_t got = 0; got < m_answer.size();) {
            const ssize_t now = read(m_from, m_answer.data() + got, m_answer.size() - got);
            if (now <= 0)
                Fail("the floor's partner is gone");
            got += std::size_t(now);
        }
#endif
    }

private:
    std::string m_request;
    std::string m_answer;
    // Where the partner was last pinned; it stays valid after release().
    std::uint32_t m_processor = k4::host::kNoProcessor;
#if defined(_WIN32)
    HANDLE m_to = nullptr, m_from = nullptr, m_process = nullptr;
    DWORD_PTR m_threadMask = 0;
#else
    int m_to = -1, m_from = -1;
    pid_t m_process = 0;
    cpu_set_t m_threadMask{};
#endif
};

// The steady clock does not jump when the system time is set. Both sides pass through the same
// function wrapper, so its small cost falls on both.
double TimedMicroseconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

Figure HostCall(const std::string &executableFolder, int pairs, int warmUps)
{
    const QString folder = QString::fromStdString(executableFolder);
    const LibraryChoice choice = ChooseLibrary(folder, k4::LibraryKind::Simulated);
    k4::HostClient::Outcome started =
        k4::HostClient::start(k4::HostClient::hostBeside(folder), choice.search, nullptr);
    if (!started.client)
        Fail("the library host did not load the simulator: " + started.failure.toStdString());
    // The client belongs to the outcome, which therefore has to live until the end of the
    // function.
    k4::HostClient &host = *started.client;
    if (const k4::CallResult opened = OpenTestConnection(host); opened.code() != 0)
        Fail("the simulator in the host refused the connection: " + std::to_string(opened.code()));

    PipePartner partner(executableFolder + "/k4bench_pipe_echo", kExchange, kExchange);
    // The pause comes before the clock starts, so its length is not counted, only its effect on
    // the call after it. A failed call ends the benchmark rather than adding a time that means
    // nothing.
    const auto ours = [&] {
        std::this_thread::sleep_for(kPause);
        return TimedMicroseconds([&] {
            std::uint8_t value = 0;
            const k4::CallResult result = host.mb_bittest_ex6(kMarkerByte, kBit, &value);
            if (!result.returned() || result.code() != 0)
                Fail("the small call through the host failed: " +
                     (result.returned() ? std::to_string(result.code()) : result.reason()));
        });
    };
    const auto floor = [&] {
        // Pinning comes before the pause, so that the cost of moving the thread or the partner
        // stays out of the timed exchange.
        partner.pinHere();
        std::this_thread::sleep_for(kPause);
        const double micros = TimedMicroseconds([&] { partner.pingPong(); });
        partner.release();
        return micros;
    };
    for (int i = 0; i < warmUps; ++i) {
        ours();
        floor();
    }
    std::vector<double> oursTimes, floorTimes;
    Alternate(
        pairs, [&] { oursTimes.push_back(ours()); }, [&] { floorTimes.push_back(floor()); });
    return {"host_call",
            "a small call through the host after 1 ms, against a ping-pong on one processor",
            Median(oursTimes),
            Median(floorTimes),
            "us",
            Figure::Judged::Excess,
            10.0};
}
