// The library host: loads the communication library into a process of its own and makes the
// calls the tool sends, one at a time, on this thread, so that no fault of the library can end
// or freeze the tool. It talks to the tool over the pipes of its standard input and output
// (HostMessages.h), which it moves off them first (HostStreams.h).
//
//   k4host FILE
// loads FILE, a whole path that the tool's own search found (the system's search by name is
// never asked), and reports in its Ready message the file loaded or the loader's reason why
// not; --version answers a person.
#include "CallMemory.h"
#include "CommandLine.h"
#include "CommunicationLibrary.h"
#include "FaultWatch.h"
#include "HostMessages.h"
#include "HostStreams.h"
#include "Lifeline.h"
#include "NativeLibrary.h"
#include "ProcessSignals.h"
#include "ServingProcessor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

HostStreams g_streams;
// The library closed one of them (as a library that closes every descriptor it finds does).
bool g_pipeClosed = false;

// What came from the tool and is not taken yet: the tool writes a call whole, so that one read
// takes its header and its payload together (each read costs the host a system call).
std::array<std::uint8_t, 64 * 1024> g_received;
std::size_t g_taken = 0;
std::size_t g_kept = 0;

bool ReadAll(void *to, std::size_t count)
{
    auto *at = static_cast<std::uint8_t *>(to);
    while (count > 0) {
        if (g_taken == g_kept) {
            // What does not fit goes where it belongs at once.
            const bool direct = count >= g_received.size();
            const int got = ReadSome(g_streams.in, direct ? at : g_received.data(),
                                     direct ? count : g_received.size());
            if (got <= 0) {
                g_pipeClosed = got < 0 && errno == EBADF;
                return false;
            }
            if (direct) {
                at += got;
                count -= std::size_t(got);
                continue;
            }
            g_taken = 0;
            g_kept = std::size_t(got);
        }
        const std::size_t part = std::min(count, g_kept - g_taken);
        std::memcpy(at, g_received.data() + g_taken, part);
        g_taken += part;
        at += part;
        count -= part;
    }
    return true;
}

// Safe in a fault handler: no allocation, no lock.
bool WriteAll(const void *from, std::size_t count)
{
    const auto *at = static_cast<const std::uint8_t *>(from);
    while (count > 0) {
        const int put = WriteSome(g_streams.out, at, count);
        if (put <= 0) {
            g_pipeClosed = put < 0 && errno == EBADF;
            return false;
        }
        at += put;
        count -= std::size_t(put);
    }
    return true;
}

// The library, or null with the loader's reason in `text`; else `text` is the file loaded.
std::unique_ptr<k4::NativeLibrary> Load(const std::vector<std::string> &arguments,
                                        std::string &text)
{
    if (arguments.size() != 1) {
        text = "k4host takes one library file, by its whole path";
        return nullptr;
    }
    auto library = k4::NativeLibrary::open(arguments[0], text);
    if (library)
        text = arguments[0];
    return library;
}

bool Send(const std::vector<std::uint8_t> &frame)
{
    return WriteAll(frame.data(), frame.size());
}

CallMemory g_memory;

// Makes one call in guarded memory and sends its answer. False when the tool is gone.
bool Serve(k4::NativeLibrary &library, k4::host::Reader &payload)
{
    k4::host::HostCall call;
    std::uint32_t number = 0;
    std::uint32_t processor = k4::host::kNoProcessor;
    const bool decoded = k4::host::DecodeCall(
        payload, number, call,
        [&](std::size_t index, std::uint32_t bytes) {
            return g_memory.placeBytes(call.entry(), index, bytes);
        },
        &processor);
    if (!decoded)
        return false; // a stream out of step: nothing more can be trusted
    g_memory.placeRest(call);
    const k4::host::CallTag tag{number, std::uint8_t(call.entry().entry)};
    WatchCallMemory(tag, g_memory.lent());
    const k4::CallResult result = library.call(call.entry().entry, call.arguments());
    WatchCallMemory({}, {});
    FreeLibraryStarts();

    // Kept from call to call, as long as it is small.
    static std::vector<std::uint8_t> answer;
    answer.clear();
    if (std::optional<k4::host::Overrun> fault = g_memory.check(call)) {
        fault->call = tag;
        const auto frame = k4::host::OverrunFrame(*fault);
        answer.assign(frame.begin(), frame.end());
    } else {
        k4::host::EncodeReturned(number, call, result, answer);
    }
    g_memory.withdraw();
    const bool sent = Send(answer);
    if (answer.capacity() > CallMemory::kMostKeptBytes)
        answer = {};
    if (!sent)
        return false;
    // While the caller reads the answer, so that the next call finds the host where it is.
    FollowCaller(processor);
    return true;
}

} // namespace

// As the other programs' --help reads, so that its manual page is made alike.
constexpr const char *kHelp =
    "Usage: k4host [options] FILE\n"
    "The library host of K4 Test: loads the controller communication library FILE (a whole "
    "path) into a process of its own and makes the calls that k4test, k4call and k4monitor send "
    "it, one at a time, so that no fault of the library can end or freeze them. They start it "
    "themselves, beside them, and hand it the file that their own search found; it is not "
    "started by hand.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Displays this help.\n"
    "  -v, --version  Displays version information.\n";

int main(int argc, char *argv[])
{
    // A person's questions: the tool hands only the file.
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-v") == 0)) {
        std::printf("k4host %s\n%s\n", K4_VERSION,
                    k4::host::BuildText(k4::host::kThisBuild).c_str());
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // A limit on a file's size fails the library's write rather than ending the host.
    k4::PrepareProcessSignals(false);
    g_streams = TakeStandardStreams();
    AdoptDescendants();
    WatchTool(g_streams.in);
    WatchFaults(WriteAll, CallMemory::Withdrawn);

    std::string loaded;
    std::unique_ptr<k4::NativeLibrary> library = Load(CommandLineArguments(argc, argv), loaded);
    std::vector<std::uint8_t> frame;
    k4::host::EncodeReady(
        {library != nullptr, loaded, library ? library->exportNames() : k4::FoundExports{}}, frame);
    if (!Send(frame) || !library)
        return library ? 0 : 1;

    std::vector<std::uint8_t> payload;
    for (;;) {
        std::array<std::uint8_t, k4::host::kFrameHeader> header{};
        if (!ReadAll(header.data(), header.size())) {
            if (g_pipeClosed)
                return k4::host::kPipeClosedExit;
            // The tool's run has ended: the library is unloaded, then what it started ends.
            GuardEnd();
            library.reset();
            EndDescendants();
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
