// The library host: loads the communication library into a process of its own and makes the
// calls the tool sends, one at a time, on this thread, so that no fault of the library can end
// or freeze the tool. It talks to the tool over its standard input and output (HostMessages.h).
//
//   k4host FILE... [--search NAME]
// tries each FILE in order, then NAME on the system's library search path, and reports in its
// Ready message which file it loaded; --version answers a person.
#include "CommunicationLibrary.h"
#include "FaultWatch.h"
#include "GuardedBytes.h"
#include "HostMessages.h"
#include "NativeLibrary.h"
#include "ProcessSignals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#endif

namespace {

// The protocol's two ends, moved off the standard streams so that a library that prints or
// reads does not touch the messages.
int g_in = -1;
int g_out = -1;
// The library closed one of them (as a library that closes every descriptor it finds does).
bool g_pipeClosed = false;

#if defined(_WIN32)
int ReadSome(int file, void *to, unsigned count)
{
    return _read(file, to, count);
}
int WriteSome(int file, const void *from, unsigned count)
{
    return _write(file, from, count);
}
#else
int ReadSome(int file, void *to, unsigned count)
{
    return int(read(file, to, count));
}
int WriteSome(int file, const void *from, unsigned count)
{
    return int(write(file, from, count));
}
#endif

// The processes that the library started end with the host: those of its process group, in
// which the tool starts it as the group's leader (on Windows the job ends them).
void EndWhatTheLibraryStarted()
{
#if !defined(_WIN32)
    if (getpgrp() == getpid()) {
        std::signal(SIGTERM, SIG_IGN);
        kill(0, SIGTERM);
    }
#endif
}

#if defined(__linux__)
// A host that is terminated, or whose tool ended without ending it, takes them with it.
void EndWithGroup(int signal)
{
    EndWhatTheLibraryStarted();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

void TakeStandardStreams()
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    g_in = _dup(_fileno(stdin));
    g_out = _dup(_fileno(stdout));
    const int nothing = _open("NUL", _O_RDONLY | _O_BINARY);
    _dup2(nothing, _fileno(stdin));
    _dup2(_fileno(stderr), _fileno(stdout));
    SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin))));
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
#else
    g_in = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    g_out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
#if defined(__linux__)
    // A host whose tool has gone would wait for nothing; what its library started goes too.
    struct sigaction ending {};
    ending.sa_handler = EndWithGroup;
    sigemptyset(&ending.sa_mask);
    sigaction(SIGTERM, &ending, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
#endif
}

#if defined(_WIN32)
// Everything the library starts belongs to a job that ends when this process ends, as the
// process group does elsewhere (which the tool starts it in).
void KeepChildrenWithHost()
{
    // Never closed: the system closes it when the process ends, and that ends the job.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess()))
        CloseHandle(job);
}
#else
void KeepChildrenWithHost() {}
#endif

bool ReadAll(void *to, std::size_t count)
{
    auto *at = static_cast<std::uint8_t *>(to);
    while (count > 0) {
        const int got = ReadSome(g_in, at, unsigned(count));
        if (got <= 0) {
            g_pipeClosed = got < 0 && errno == EBADF;
            return false;
        }
        at += got;
        count -= std::size_t(got);
    }
    return true;
}

// Safe in a fault handler: no allocation, no lock.
bool WriteAll(const void *from, std::size_t count)
{
    const auto *at = static_cast<const std::uint8_t *>(from);
    while (count > 0) {
        const int put = WriteSome(g_out, at, unsigned(count));
        if (put <= 0) {
            g_pipeClosed = put < 0 && errno == EBADF;
            return false;
        }
        at += put;
        count -= std::size_t(put);
    }
    return true;
}

// The arguments after the program's name: UTF-8 on Windows, the system's bytes elsewhere.
std::vector<std::string> CommandLineArguments(int argc, char *argv[])
{
#if defined(_WIN32)
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> converted;
    for (int i = 1; wide && i < count; ++i) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(std::size_t(bytes > 0 ? bytes - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
        converted.push_back(std::move(text));
    }
    LocalFree(wide);
    return converted;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

std::unique_ptr<k4::NativeLibrary> Load(const std::vector<std::string> &files, std::string &loaded)
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool search = files[i] == "--search" && i + 1 < files.size();
        const std::string &path = search ? files[++i] : files[i];
        if (auto library = k4::NativeLibrary::open(path, search)) {
            loaded = search ? library->loadedFile() : path;
            return library;
        }
    }
    return nullptr;
}

bool Send(const std::vector<std::uint8_t> &frame)
{
    return WriteAll(frame.data(), frame.size());
}

// The guarded memory of each parameter, kept for the next call that offers as many bytes.
std::array<std::unique_ptr<k4::GuardedBytes>, k4::kMostParameters> g_memory;

// Makes one call in guarded memory and sends its answer. False when the tool is gone.
bool Serve(k4::NativeLibrary &library, k4::host::Reader &payload)
{
    std::array<k4::GuardedBytes *, k4::kMostParameters> memory{};
    k4::host::HostCall call;
    const bool decoded =
        k4::host::DecodeCall(payload, call, [&](std::size_t index, std::uint32_t bytes) {
            std::unique_ptr<k4::GuardedBytes> &kept = g_memory[index];
            if (kept && kept->offered() == bytes)
                kept->rearm();
            else
                kept = std::make_unique<k4::GuardedBytes>(bytes);
            memory[index] = kept.get();
            return kept->valid() ? kept->data() : nullptr;
        });
    if (!decoded)
        return false; // a stream out of step: nothing more can be trusted
    WatchCallMemory(memory);
    const k4::CallResult result = library.call(call.entry().entry, call.arguments());
    WatchCallMemory({});

    for (std::size_t i = 0; i < memory.size(); ++i) {
        if (!memory[i])
            continue;
        const std::uint32_t beyond = memory[i]->overrun();
        const std::uint32_t before = beyond == 0 ? memory[i]->underrun() : 0;
        if (beyond != 0 || before != 0) {
            const auto frame =
                k4::host::OverrunFrame({std::uint8_t(i), memory[i]->offered(),
                                        beyond != 0 ? beyond : before, false, beyond == 0});
            return WriteAll(frame.data(), frame.size());
        }
    }
    std::vector<std::uint8_t> answer;
    k4::host::EncodeReturned(call, result, answer);
    return Send(answer);
}

} // namespace

int main(int argc, char *argv[])
{
    // A person's question: the tool hands only files and --search.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("k4host %s\n", K4_VERSION);
        return 0;
    }
    // A limit on a file's size fails the library's write rather than ending the host.
    k4::PrepareProcessSignals(false);
    TakeStandardStreams();
    KeepChildrenWithHost();
    WatchFaults(WriteAll);

    std::string loaded;
    const std::unique_ptr<k4::NativeLibrary> library =
        Load(CommandLineArguments(argc, argv), loaded);
    std::vector<std::uint8_t> frame;
    k4::host::EncodeReady({library != nullptr, library ? loaded : "no file could be loaded",
                           library ? library->exportNames() : k4::FoundExports{}},
                          frame);
    if (!Send(frame) || !library)
        return library ? 0 : 1;

    std::vector<std::uint8_t> payload;
    for (;;) {
        std::array<std::uint8_t, k4::host::kFrameHeader> header{};
        if (!ReadAll(header.data(), header.size())) {
            if (g_pipeClosed)
                return k4::host::kPipeClosedExit;
            EndWhatTheLibraryStarted(); // the tool's run has ended
            return 0;
        }
        k4::host::Message kind{};
        std::uint32_t length = 0;
        if (!k4::host::ReadHeader(header.data(), kind, length) || kind != k4::host::Message::Call)
            return 2;
        payload.resize(length);
        if (!ReadAll(payload.data(), length))
            return g_pipeClosed ? k4::host::kPipeClosedExit : 0;
        k4::host::Reader reader(payload.data(), payload.size());
        if (!Serve(*library, reader))
            return g_pipeClosed ? k4::host::kPipeClosedExit : 2;
    }
}
