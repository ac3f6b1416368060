// A communication library that misbehaves on purpose: it passes every call on to the simulated
// controller (the file named by K4_FAULT_FORWARD) and, for the entry points that the fault plan
// (the file named by K4_FAULT_PLAN, read at every call) lists, first waits and then misbehaves.
// One line of the plan:
//   ENTRY|* [delay MS] [child FILE] [crash | hang | exit STATUS | raise SIGNAL | kill SIGNAL |
//            tkill SIGNAL | memset N | loop N | before N | spare | close | crash-later MS]
// child starts a process that sleeps for 300 s and writes its id into FILE. raise, kill and
// tkill send SEGV or BUS to the host without a faulting access (raise: on Windows an access
// violation raised without an address). memset and loop write N bytes past the first buffer or
// record offered, before N bytes before it, after the call; spare writes the one byte right
// after it. close closes every descriptor of the process after the call. crash-later returns,
// and a thread of the library crashes MS milliseconds later.
// What a front end shows of the library, and how a process ends: quit STATUS calls exit()
// during the call (unlike exit, the process's own exit handlers run); unload-exit STATUS
// returns, and the library's destructor at unload (or at exit) ends the process with _exit;
// fail CODE returns CODE with nothing written and no call passed on; text writes, as a
// library's text, an escape sequence and a line that reads like a result of the tool.
#include "velmora6.h"

#include "CommunicationLibrary.h"
#include "EntryPoints.h"
#include "NativeLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <pthread.h>
#include <spawn.h>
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
            if (word == "delay")
                words >> plan.delay;
            else if (word == "child")
                words >> plan.childFile;
            else if (word == "exit" || word == "memset" || word == "loop" || word == "before" ||
                     word == "crash-later" || word == "quit" || word == "unload-exit" ||
                     word == "fail")
                words >> plan.amount;
            else if (word == "raise" || word == "kill" || word == "tkill")
                words >> plan.signal;
            if (word != "delay" && word != "child")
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

void StartChild(const std::string &file)
{
    // A process that waits for 300 s, as sleep does elsewhere.
    char commandLine[] = "cmd.exe /c ping -n 300 127.0.0.1 >NUL";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &child))
        return;
    std::ofstream(file) << child.dwProcessId << '\n';
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
}

void CloseEveryDescriptor()
{
    for (int file = 0; file < 64; ++file)
        _close(file);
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

void StartChild(const std::string &file)
{
    char sleep[] = "sleep";
    char seconds[] = "300";
    char *arguments[] = {sleep, seconds, nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ) == 0)
        std::ofstream(file) << child << '\n';
}

void CloseEveryDescriptor()
{
    for (int file = 0; file < 1024; ++file)
        close(file);
}
#endif

void Crash()
{
    // An address the compiler cannot see through.
    volatile std::uintptr_t address = 8;
    *reinterpret_cast<volatile int *>(address) = 1;
}

// The status that the library's destructor ends the process with, once armed.
struct EndAtUnload {
    ~EndAtUnload()
    {
        if (armed)
            std::_Exit(status);
    }
    bool armed = false;
    int status = 0;
} gEndAtUnload;

std::int32_t Act(k4::Entry entry, k4::Arguments arguments)
{
    const k4::EntryInfo &info = k4::Info(entry);
    const Plan plan = PlanFor(info.name);
    if (plan.delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(plan.delay));
    if (!plan.childFile.empty())
        StartChild(plan.childFile);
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
