/*
 * Starts another program, waits for its end and returns its wall time in milliseconds and its peak
 * memory in units of a million bytes, with Win32 calls in one branch and POSIX calls in the other.
 * Both branches build the child's environment on the first run and reuse it, send output and
 * errors to a temporary file, and stop a child that outlasts the time limit. The clock covers the
 * start of the process and the wait, while reading the log falls outside it. Failed starts,
 * timeouts and non-zero exits go to Fail, and the code after such a call relies on its not
 * returning.
 */
#include "Processes.h"

#include "Figures.h"
#include "QuotedArgument.h"

#include <chrono>

// A benchmark must not be skewed by how a program is started: each platform's own call, with
// the output kept in a file and shown only when the run fails.
#if defined(_WIN32)

#include <QString>

#include <windows.h>

#include <psapi.h>

namespace {

// A program that has not ended by then hangs (a box waiting for an operator, say).
constexpr DWORD kTimeoutMilliseconds = 120'000;

// The caller's environment with the headless platform forced, as a block for CreateProcessW.
std::wstring HeadlessEnvironment()
{
    std::wstring block;
    wchar_t *strings = GetEnvironmentStringsW();
    // Entries lie back to back, each closed by a NUL, and an empty entry ends the block.
    for (const wchar_t *entry = strings; *entry; entry += wcslen(entry) + 1) {
        // Windows ignores case in variable names, so the comparison does too. The 16 characters
        // include the equals sign, so QT_QPA_PLATFORMTHEME=x differs at the last one and is kept.
        if (_wcsnicmp(entry, L"QT_QPA_PLATFORM=", 16) != 0)
            block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
    // This NUL closes the last entry; the string's own terminator supplies the second NUL that
    // closes the whole block.
    block.append(L"QT_QPA_PLATFORM=offscreen").push_back(L'\0');
    return block;
}

// One argument as the C run time of the started program splits it again.
std::wstring Quoted(const std::string &argument)
{
    return k4::QuotedArgument(QString::fromStdString(argument).toStdWString());
}

// Rewinds first, because the child's writes moved the file position that its inherited handle
// shares with this one. Call it only once the child has ended.
std::string Contents(HANDLE file)
{
    std::string text;
    char chunk[4096];
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    for (DWORD got = 0; ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0;)
        text.append(chunk, got);
    return text;
}

} // namespace

// The memory choice is ignored here, since Windows keeps a peak for each process that can be read
// after its end.
ProcessRun RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                      PeakMemory)
{
    static std::wstring environment = HeadlessEnvironment();

    // "k4test" becomes "k4test.exe", while "k4test.exe" stays as it is.
    const std::string executable =
        program.size() > 4 && program.ends_with(".exe") ? program : program + ".exe";
    // CreateProcessW gets no separate program name below, so it takes the program from this first
    // item, which must be quoted in case its path holds spaces.
    std::wstring commandLine = Quoted(executable);
    for (const std::string &argument : arguments)
        commandLine += L' ' + Quoted(argument);

    wchar_t folder[MAX_PATH] = {};
    wchar_t logName[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"k4b", 0, logName))
        Fail("cannot make a log file");
    // TRUE makes the handle inheritable, without which the child could not write to the log.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    // GetTempFileNameW has already created the file, hence CREATE_ALWAYS. The file vanishes with
    // its last handle, so the output must be read before the log is closed.
    const HANDLE log = CreateFileW(logName, GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        Fail("cannot make a log file");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = log;
    startup.hStdError = log;
    PROCESS_INFORMATION child{};

    const auto start = std::chrono::steady_clock::now();
    // The command line must be writable memory, and the flag is needed because the environment
    // block holds wide characters.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                        &child)) {
        CloseHandle(log);
        Fail("cannot start " + executable + ": error " + std::to_string(GetLastError()));
    }
    CloseHandle(child.hThread);
    const DWORD waited = WaitForSingleObject(child.hProcess, kTimeoutMilliseconds);
    const auto end = std::chrono::steady_clock::now();
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(child.hProcess, 1);
        // TerminateProcess returns before the process is gone, so this wait lets the log be
        // complete when it is read.
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hProcess);
        const std::string output = Contents(log);
        CloseHandle(log);
        Fail(executable + " did not end within " + std::to_string(kTimeoutMilliseconds / 1000) +
             " s:\n" + output);
    }
    // Starting from 1 makes an unreadable exit code count as a failure.
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    PROCESS_MEMORY_COUNTERS memory{};
    // The counters outlive the process only while its handle is open.
    GetProcessMemoryInfo(child.hProcess, &memory, sizeof memory);
    CloseHandle(child.hProcess);

    const std::string output = Contents(log);
    CloseHandle(log);
    if (status != 0)
        Fail(executable + " failed (exit status " + std::to_string(status) + "):\n" + output);
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            double(memory.PeakWorkingSetSize) / 1e6};
}

std::string ExecutableFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer size, so that length is
    // refused too.
    if (length == 0 || length >= MAX_PATH)
        Fail("cannot find the benchmark's own folder");
    const QString file = QString::fromWCharArray(path, int(length));
    return file.left(file.lastIndexOf(u'\\')).toStdString();
}

#else
#include <algorithm>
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

// The pointers lead into the strings themselves, so the vector passed in must outlive them
// unchanged. The closing null marks the end of the list for posix_spawn.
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

// Does nothing, yet must be installed: the default action of SIGALRM would end the benchmark
// itself.
void WakeUp(int) {}

// The child's own peak resident memory so far (VmHWM, KiB), 0 when it cannot be read.
double HighWaterKiB(pid_t child)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(child));
    std::FILE *status = std::fopen(path, "r");
    if (!status)
        return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        // From "VmHWM:   5120 kB", atof skips the blanks and stops at the unit, giving 5120.
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kib = std::atof(line + 6);
    }
    std::fclose(status);
    return kib;
}

std::string Contents(int file)
{
    std::string text;
    char chunk[4096];
    // The child's descriptors share this file offset, which stands after its last write.
    lseek(file, 0, SEEK_SET);
    for (ssize_t got; (got = read(file, chunk, sizeof chunk)) > 0;)
        text.append(chunk, std::size_t(got));
    return text;
}

} // namespace

ProcessRun RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                      PeakMemory peak)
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
    // The file lives on without a name until its last descriptor closes, so nothing is left behind
    // however the run ends.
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
    // posix_spawn returns the error number itself.
    if (spawned != 0)
        Fail("cannot start " + program + ": " + std::strerror(spawned));
    // The alarm interrupts the wait (no SA_RESTART), so that a hanging program is stopped.
    struct sigaction wake {};
    wake.sa_handler = WakeUp;
    sigaction(SIGALRM, &wake, nullptr);
    alarm(kTimeoutSeconds);
    int status = 0;
    rusage usage{};
    pid_t waited = 0;
    double watchedKiB = 0;
    if (peak == PeakMemory::Watched) {
        // ru_maxrss counts the benchmark's own memory at the start; the child's VmHWM does not.
        const auto deadline = start + std::chrono::seconds(kTimeoutSeconds);
        // With WNOHANG, 0 means the child is still running; past the deadline the loop ends with
        // that 0.
        while ((waited = wait4(child, &status, WNOHANG, &usage)) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            // The maximum keeps the last good reading when a later one gives 0, as for a child
            // that has just ended.
            watchedKiB = std::max(watchedKiB, HighWaterKiB(child));
            usleep(1000);
        }
    } else {
        waited = wait4(child, &status, 0, &usage);
    }
    const auto end = std::chrono::steady_clock::now();
    // A pending alarm would otherwise interrupt a later run.
    alarm(0);
    // Either -1 from the interrupted wait or 0 from the deadline leads here. The child is killed
    // and then reaped, so that no zombie remains.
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
    // Without a watched reading the kernel's figure serves: 51,200 KiB gives 52.4288.
    const double kib = watchedKiB > 0 ? watchedKiB : double(usage.ru_maxrss); // KiB on Linux
    return {std::chrono::duration<double, std::milli>(end - start).count(), kib * 1024.0 / 1e6};
}

std::string ExecutableFolder()
{
    char path[4096];
    // readlink writes no terminator, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        Fail("cannot find the benchmark's own folder");
    std::string folder(path, std::size_t(length));
    return folder.substr(0, folder.rfind('/'));
}

#endif
