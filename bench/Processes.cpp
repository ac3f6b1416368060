#include "Processes.h"

#include "Figures.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The caller's environment with the headless platform forced.
std::vector<std::string> HeadlessEnvironment()
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0)
            environment.emplace_back(*entry);
    }
    environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    return environment;
}

std::vector<char *> Pointers(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (std::string &string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A program that has not ended by then hangs (a box waiting for an operator, say).
constexpr unsigned kTimeoutSeconds = 120;

void WakeUp(int) {}

std::string Contents(int file)
{
    std::string text;
    char chunk[4096];
    lseek(file, 0, SEEK_SET);
    for (ssize_t got; (got = read(file, chunk, sizeof chunk)) > 0;)
        text.append(chunk, std::size_t(got));
    return text;
}

} // namespace

ProcessRun RunProcess(const std::string &program, const std::vector<std::string> &arguments)
{
    static std::vector<std::string> environment = HeadlessEnvironment();
    static std::vector<char *> environmentPointers = Pointers(environment);

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char *> argvPointers = Pointers(argv);

    // The program's output goes to a file, shown only when the run fails.
    char logName[] = "/tmp/k4bench-XXXXXX";
    const int log = mkstemp(logName);
    if (log < 0)
        Fail("cannot make a log file");
    unlink(logName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, log, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argvPointers.data(),
                                    environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        Fail("cannot start " + program + ": " + std::strerror(spawned));
    // The alarm interrupts the wait (no SA_RESTART), so that a hanging program is stopped.
    struct sigaction wake {};
    wake.sa_handler = WakeUp;
    sigaction(SIGALRM, &wake, nullptr);
    alarm(kTimeoutSeconds);
    int status = 0;
    rusage usage{};
    const pid_t waited = wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    alarm(0);
    if (waited != child) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        Fail(program + " did not end within " + std::to_string(kTimeoutSeconds) + " s:\n" +
             Contents(log));
    }

    const std::string output = Contents(log);
    close(log);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string how = WIFSIGNALED(status)
                                    ? "killed by signal " + std::to_string(WTERMSIG(status))
                                    : "exit status " + std::to_string(WEXITSTATUS(status));
        Fail(program + " failed (" + how + "):\n" + output);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            double(usage.ru_maxrss) * 1024.0 / 1e6}; // ru_maxrss is in KiB on Linux
}

std::string ExecutableFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        Fail("cannot find the benchmark's own folder");
    std::string folder(path, std::size_t(length));
    return folder.substr(0, folder.rfind('/'));
}
