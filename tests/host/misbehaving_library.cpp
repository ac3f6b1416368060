// A communication library that misbehaves on purpose: it passes every call on to the simulated
// controller (the file named by K4_FAULT_FORWARD) and, for the entry points that the fault plan
// (the file named by K4_FAULT_PLAN, read at every call) lists, first waits and then misbehaves.
// One line of the plan:
//   ENTRY|* [delay MS] [child FILE | daemon FILE] [thread] [block-term] [handler] [hosts FILE]
//           [crash | hang | exit STATUS | raise SIGNAL | kill SIGNAL | tkill SIGNAL | memset N |
//            loop N | before N | spare | close | crash-later MS | scalar N | input | late MS |
//            forge | garbage | quit STATUS | unload-exit STATUS | unload-write FILE |
//            unload-hang FILE | fail CODE | text]
// child starts a process that sleeps for 300 s and writes its id into FILE; daemon starts one
// as a daemon does: in a session of its own, its parent gone. thread starts a thread that
// waits for good. block-term blocks and ignores
// SIGTERM; handler catches SIGUSR1 without SA_RESTART, so that a read it interrupts fails. raise,
// kill and tkill send SEGV or BUS to the host without a faulting access (raise: on Windows an
// access violation raised without an address). memset and loop write N bytes past the first
// buffer or record offered, before N bytes before it, after the call; spare writes the one byte
// right after it; scalar writes N bytes from the first variable behind a pointer on; input
// writes one byte into the first text or input-only buffer or record. close closes every
// descriptor of the process after the call. crash-later returns, and a thread of the library
// crashes MS milliseconds later; late returns, and a thread writes into the first buffer,
// record or variable of the call MS milliseconds later. forge writes an answer to the call
// into every pipe of the process that it may write (a call number guessed: its own count of
// calls), garbage a line of text. hosts FILE: the first call in a process appends a line with
// the process's id to FILE, so that the processes started are counted (ids may be reused).
// What a front end shows of the library, and how a process ends: quit STATUS calls exit()
// during the call (unlike exit, the process's own exit handlers run); unload-exit STATUS
// returns, and the library's destructor at unload (or at exit) ends the process with _exit;
// unload-write FILE returns, and that destructor appends "unloaded" to FILE (the library's own
// clean-up, which must run also when the tool has gone); unload-hang FILE appends "unloading"
// and then never ends;
// fail CODE returns CODE with nothing written and no call passed on; text writes, as a
// library's text, an escape sequence and a line that reads like a result of the tool.
#include "velmora6.h"

#include "CommunicationLibrary.h"
#include "EntryPoints.h"
#include "HostMessages.h"
#include "NativeLibrary.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

namespace {

struct Plan {
    long delay = 0;
    std::string fault;
    long amount = 0;
    std::string signal;
    std::string childFile;
    std::string hostsFile;
    std::string unloadFile;
    bool daemon = false;
    bool thread = false;
    bool blockTerm = false;
    bool handler = false;
};

Plan PlanFor(std::string_view entry)
{
    Plan plan;
    const char *file = std::getenv("K4_FAULT_PLAN");
    if (!file)
        return plan;
    std::ifstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name != "*" && name != entry)
            continue;
        for (std::string word; words >> word;) {
            const bool option = word == "delay" || word == "child" || word == "daemon" ||
                                word == "thread" || word == "block-term" || word == "handler" ||
                                word == "hosts";
            if (word == "delay")
                words >> plan.delay;
            else if (word == "hosts")
                words >> plan.hostsFile;
            else if (word == "child" || word == "daemon")
                words >> plan.childFile;
            else if (word == "unload-write" || word == "unload-hang")
                words >> plan.unloadFile;
            else if (word == "exit" || word == "memset" || word == "loop" || word == "before" ||
                     word == "crash-later" || word == "quit" || word == "unload-exit" ||
                     word == "fail" || word == "scalar" || word == "late")
                words >> plan.amount;
            else if (word == "raise" || word == "kill" || word == "tkill")
                words >> plan.signal;
            plan.daemon = plan.daemon || word == "daemon";
            plan.thread = plan.thread || word == "thread";
            plan.blockTerm = plan.blockTerm || word == "block-term";
            plan.handler = plan.handler || word == "handler";
            if (!option)
                plan.fault = word;
        }
    }
    return plan;
}

k4::NativeLibrary *Forward()
{
    static const std::unique_ptr<k4::NativeLibrary> library = [] {
        const char *file = std::getenv("K4_FAULT_FORWARD");
        return file ? k4::NativeLibrary::open(file) : nullptr;
    }();
    return library.get();
}

#if defined(_WIN32)
void Signal(const std::string &, const std::string &)
{
    // What a raised SIGSEGV is elsewhere: an access violation that no access caused.
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
}

void StartChild(const std::string &file, bool daemon)
{
    // A process that waits for 300 s, as sleep does elsewhere; a daemon tries to leave the job
    // of its parent and its console.
    char commandLine[] = "cmd.exe /c ping -n 300 127.0.0.1 >NUL";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const DWORD flags = CREATE_NO_WINDOW;
    const DWORD leaving = DETACHED_PROCESS | CREATE_BREAKAWAY_FROM_JOB | CREATE_NEW_PROCESS_GROUP;
    if (!(daemon && CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, leaving, nullptr,
                                   nullptr, &startup, &child)) &&
        !CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &child))
        return;
    // With the time it was made: its id may soon be another process's once it ended.
    FILETIME created{}, ended{}, kernel{}, user{};
    GetProcessTimes(child.hProcess, &created, &ended, &kernel, &user);
    std::ofstream(file) << child.dwProcessId << ' '
                        << ((std::uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime)
                        << '\n';
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
}

void CloseEveryDescriptor()
{
    for (int file = 0; file < 64; ++file)
        _close(file);
}

void BlockTerm() {}
void CatchWithoutRestart() {}

// Every descriptor above the standard ones that is a pipe.
void WriteIntoPipes(const std::vector<std::uint8_t> &bytes)
{
    for (int file = 3; file < 64; ++file) {
        const intptr_t handle = _get_osfhandle(file);
        if (handle != -1 && GetFileType(reinterpret_cast<HANDLE>(handle)) == FILE_TYPE_PIPE)
            _write(file, bytes.data(), unsigned(bytes.size()));
    }
}
#else
void Signal(const std::string &how, const std::string &name)
{
    const int signal = name == "BUS" ? SIGBUS : SIGSEGV;
    if (how == "raise") {
        std::raise(signal);
    } else if (how == "kill") {
        kill(getpid(), signal);
    } else {
        // From another thread of the library, at the thread that makes the call.
        const pthread_t caller = pthread_self();
        std::thread([caller, signal] { pthread_kill(caller, signal); }).join();
    }
}

void StartChild(const std::string &file, bool daemon)
{
    char sleep[] = "sleep";
    char seconds[] = "300";
    char *arguments[] = {sleep, seconds, nullptr};
    if (!daemon) {
        pid_t child = 0;
        if (posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ) == 0)
            std::ofstream(file) << child << '\n';
        return;
    }
    // Forked twice, the middle one in a session of its own and gone: the sleeper is an orphan
    // outside the host's process group.
    int ids[2];
    if (pipe(ids) != 0)
        return;
    const pid_t middle = fork();
    if (middle == 0) {
        setsid();
        pid_t child = 0;
        posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ);
        (void)!write(ids[1], &child, sizeof child);
        _exit(0);
    }
    close(ids[1]);
    pid_t child = 0;
    const bool told = middle > 0 && read(ids[0], &child, sizeof child) == sizeof child;
    close(ids[0]);
    if (middle > 0)
        waitpid(middle, nullptr, 0);
    if (told && child > 0)
        std::ofstream(file) << child << '\n';
}

void CloseEveryDescriptor()
{
    for (int file = 0; file < 1024; ++file)
        close(file);
}

void BlockTerm()
{
    std::signal(SIGTERM, SIG_IGN);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
}

void OnSignal(int) {}

void CatchWithoutRestart()
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, nullptr);
}

void WriteIntoPipes(const std::vector<std::uint8_t> &bytes)
{
    for (int file = 3; file < 1024; ++file) {
        struct stat status {};
        const int flags = fcntl(file, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || fstat(file, &status) != 0 ||
            !S_ISFIFO(status.st_mode))
            continue;
        (void)!write(file, bytes.data(), bytes.size());
    }
}
#endif

// An answer to the call as the host makes one: code 0, the outputs as they are.
std::vector<std::uint8_t> ForgedAnswer(std::uint32_t number, const k4::EntryInfo &entry,
                                       k4::Arguments arguments)
{
    std::vector<std::uint8_t> frame;
    k4::host::Writer answer(frame, k4::host::Message::Returned);
    answer.u32(number);
    answer.u8(std::uint8_t(entry.entry));
    answer.u32(0);
    answer.u8(0);
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (!param.isOutput())
            continue;
        if (param.isScalar()) {
            answer.bytes(arguments[i], param.width);
        } else {
            const auto offered = std::uint32_t(k4::OfferedBytes(entry, i, arguments));
            answer.u32(offered);
            answer.bytes(arguments[i], offered);
        }
    }
    answer.finish();
    return frame;
}

void Crash()
{
    // An address the compiler cannot see through.
    volatile std::uintptr_t address = 8;
    *reinterpret_cast<volatile int *>(address) = 1;
}

// What the library's destructor does at unload, once armed: ends the process with a status, or
// writes its clean-up into a file (and then hangs there).
struct EndAtUnload {
    ~EndAtUnload()
    {
        if (!file.empty())
            std::ofstream(file, std::ios::app) << (hang ? "unloading" : "unloaded") << std::endl;
        while (hang)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        if (armed)
            std::_Exit(status);
    }
    bool armed = false;
    int status = 0;
    std::string file;
    bool hang = false;
} gEndAtUnload;

// What the library was given to read only: the first text, or input-only buffer or record.
std::uint8_t *FirstInput(const k4::EntryInfo &info, k4::Arguments arguments)
{
    for (std::size_t i = 0; i < info.params.size(); ++i) {
        const k4::ParamInfo &param = info.params[i];
        if ((param.kind == k4::ParamKind::Text || (param.isBytes() && !param.isOutput())) &&
            arguments[i])
            return static_cast<std::uint8_t *>(arguments[i]);
    }
    return nullptr;
}

// The first variable behind a pointer.
std::uint8_t *FirstVariable(const k4::EntryInfo &info, k4::Arguments arguments)
{
    for (std::size_t i = 0; i < info.params.size(); ++i) {
        if (info.params[i].isScalar() && info.params[i].kind != k4::ParamKind::Value)
            return static_cast<std::uint8_t *>(arguments[i]);
    }
    return nullptr;
}

std::atomic<std::uint32_t> g_calls{0};

long ProcessId()
{
#if defined(_WIN32)
    return long(GetCurrentProcessId());
#else
    return long(getpid());
#endif
}

std::int32_t Act(k4::Entry entry, k4::Arguments arguments)
{
    const k4::EntryInfo &info = k4::Info(entry);
    const std::uint32_t number = ++g_calls;
    const Plan plan = PlanFor(info.name);
    if (number == 1 && !plan.hostsFile.empty())
        std::ofstream(plan.hostsFile, std::ios::app) << ProcessId() << std::endl;
    if (plan.blockTerm)
        BlockTerm();
    if (plan.handler)
        CatchWithoutRestart();
    if (plan.delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(plan.delay));
    if (!plan.childFile.empty())
        StartChild(plan.childFile, plan.daemon);
    if (plan.thread)
        std::thread([] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }).detach();
    if (!plan.signal.empty())
        Signal(plan.fault, plan.signal);
    if (plan.fault == "crash")
        Crash();
    if (plan.fault == "hang") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (plan.fault == "exit")
        std::_Exit(int(plan.amount));
    if (plan.fault == "quit")
        std::exit(int(plan.amount));
    if (plan.fault == "unload-exit") {
        // Set in place: a temporary of it would end the process as it goes.
        gEndAtUnload.status = int(plan.amount);
        gEndAtUnload.armed = true;
    }
    if (plan.fault == "unload-write" || plan.fault == "unload-hang") {
        gEndAtUnload.file = plan.unloadFile;
        gEndAtUnload.hang = plan.fault == "unload-hang";
    }
    if (plan.fault == "fail")
        return std::int32_t(plan.amount);

    // The first buffer or record, and what was offered before the call could change it.
    std::uint8_t *bytes = nullptr;
    std::size_t offered = 0;
    for (std::size_t i = 0; i < info.params.size() && !bytes; ++i) {
        if (info.params[i].isBytes()) {
            bytes = static_cast<std::uint8_t *>(arguments[i]);
            offered = std::size_t(k4::OfferedBytes(info, i, arguments));
        }
    }

    k4::NativeLibrary *library = Forward();
    const std::int32_t code = library ? library->call(entry, arguments).code() : 0;
    if (plan.fault == "crash-later")
        std::thread([after = plan.amount] {
            std::this_thread::sleep_for(std::chrono::milliseconds(after));
            Crash();
        }).detach();

    if (plan.fault == "close")
        CloseEveryDescriptor();
    if (plan.fault == "forge") {
        WriteIntoPipes(ForgedAnswer(number, info, arguments));
    } else if (plan.fault == "garbage") {
        const std::string line = "1: db_read_ex6: OK\n";
        WriteIntoPipes({line.begin(), line.end()});
    } else if (plan.fault == "input") {
        if (std::uint8_t *input = FirstInput(info, arguments))
            input[0] ^= 0x5C;
    } else if (plan.fault == "scalar") {
        volatile std::uint8_t *at = FirstVariable(info, arguments);
        for (long n = 0; at && n < plan.amount; ++n)
            at[n] = 0x5C;
    } else if (plan.fault == "late") {
        // Kept as a careless library keeps it: the caller's memory, written after the return.
        std::uint8_t *kept = bytes ? bytes : FirstVariable(info, arguments);
        if (kept)
            std::thread([kept, after = plan.amount] {
                std::this_thread::sleep_for(std::chrono::milliseconds(after));
                *reinterpret_cast<volatile std::uint8_t *>(kept) = 0x5C;
            }).detach();
    }
    if (!bytes)
        return code;
    if (plan.fault == "text") {
        static const char kText[] = "\x1b[31mgone\r\n1: db_read_ex6: OK";
        std::memcpy(bytes, kText, std::min(sizeof kText, offered));
    } else if (plan.fault == "memset") {
        std::memset(bytes + offered, 0x5C, std::size_t(plan.amount));
    } else if (plan.fault == "loop") {
        volatile std::uint8_t *at = bytes + offered;
        for (long n = 0; n < plan.amount; ++n)
            at[n] = 0x5C;
    } else if (plan.fault == "before") {
        std::memset(bytes - plan.amount, 0x5C, std::size_t(plan.amount));
    } else if (plan.fault == "spare") {
        bytes[offered] = 0x5C;
    }
    return code;
}

} // namespace

extern "C" {
#define K4_ENTRY(name, success, ...)                                                               \
    VELMORA6_API int32_t VELMORA6_CALL name(K4_EACH(K4_DECLARE, __VA_ARGS__))                      \
    {                                                                                              \
        void *const arguments[] = {K4_EACH(K4_ADDRESS, __VA_ARGS__)};                              \
        return Act(k4::Entry::name, arguments);                                                    \
    }
#include "EntryPoints.def"
#undef K4_ENTRY
}
