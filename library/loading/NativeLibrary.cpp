#include "NativeLibrary.h"

#include "velmora6.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace k4 {

namespace {

#if defined(_WIN32)

std::wstring Wide(const std::string &text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring converted(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), converted.data(), length);
    return converted;
}

// A path the system takes as it is: with its drive (C:\...), a share (\\server\...) or from the
// root of the current drive (\...); only a relative one is looked up on the search path.
bool IsWholePath(const std::string &path)
{
    const auto separator = [](char c) {
        return c == '\\' || c == '/';
    };
    return (path.size() >= 3 && path[1] == ':' && separator(path[2])) ||
           (!path.empty() && separator(path[0]));
}

// The system's message for the error, on one line; "%1" in it stands for the file.
std::string SystemMessage(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string message;
    if (length > 0) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
        message.resize(std::size_t(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), message.data(), bytes, nullptr, nullptr);
    }
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    for (std::size_t at; (at = message.find("%1")) != std::string::npos;)
        message.replace(at, 2, "it");
    for (char &c : message) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    if (message.empty())
        return "error " + std::to_string(error);
    return message + " (error " + std::to_string(error) + ")";
}

void *OpenLibrary(const std::string &path, std::string &why)
{
    // The file's own folder first for its dependencies; the current directory is taken out of
    // the system's search for them.
    SetDllDirectoryW(L"");
    // Told in the tool's words, never in a box of the system's.
    DWORD before = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &before);
    void *handle = LoadLibraryExW(Wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = GetLastError();
    SetThreadErrorMode(before, nullptr);
    if (!handle)
        why = SystemMessage(error);
    return handle;
}

void CloseLibrary(void *handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}

void *Symbol(void *handle, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

std::string LoadedFileOf(void *handle)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(handle), path, MAX_PATH);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, path, int(length), nullptr, 0, nullptr, nullptr);
    std::string converted(std::size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, int(length), converted.data(), bytes, nullptr, nullptr);
    return converted;
}

#else

bool IsWholePath(const std::string &path)
{
    return !path.empty() && path[0] == '/';
}

// The first bytes of an ELF header: its magic, its class (byte 4) and its machine (18 and 19);
// all zero when the file cannot be read or is shorter.
using ElfStart = std::array<unsigned char, 20>;
ElfStart ElfHeader(const char *path)
{
    ElfStart header{};
    if (std::FILE *file = std::fopen(path, "rb")) {
        if (std::fread(header.data(), 1, header.size(), file) != header.size())
            header = {};
        std::fclose(file);
    }
    return header;
}

bool IsElf(const ElfStart &header)
{
    return header[0] == 0x7f && header[1] == 'E' && header[2] == 'L' && header[3] == 'F';
}

const ElfStart &OwnHeader()
{
    static const ElfStart own = ElfHeader("/proc/self/exe");
    return own;
}

unsigned MachineOf(const ElfStart &header)
{
    return unsigned(header[18]) | unsigned(header[19]) << 8; // little-endian, as every host here
}

void *OpenLibrary(const std::string &path, std::string &why)
{
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *error = dlerror();
        why = error ? error : "the loader gave no reason";
        // The loader begins with the file it was handed, which the message names already; a
        // missing dependency's name stays.
        if (why.rfind(path + ": ", 0) == 0)
            why.erase(0, path.size() + 2);
        // The loader tells another machine of the same class as a file it cannot find.
        const ElfStart header = ElfHeader(path.c_str());
        if (IsElf(header) && IsElf(OwnHeader()) && header[4] == OwnHeader()[4] &&
            MachineOf(header) != MachineOf(OwnHeader()))
            why = "it is built for another architecture (ELF machine " +
                  std::to_string(MachineOf(header)) + ", this program's is " +
                  std::to_string(MachineOf(OwnHeader())) + "); the loader says: " + why;
    }
    return handle;
}

void CloseLibrary(void *handle)
{
    dlclose(handle);
}

void *Symbol(void *handle, const char *name)
{
    return dlsym(handle, name);
}

std::string LoadedFileOf(void *handle)
{
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return map->l_name;
}

#endif

} // namespace

std::unique_ptr<NativeLibrary> NativeLibrary::open(const std::string &path, std::string &why)
{
    if (!IsWholePath(path)) {
        why = "it is not a whole path, and the system's search by name is never asked";
        return nullptr;
    }
    void *handle = OpenLibrary(path, why);
    if (!handle)
        return nullptr;
    return std::unique_ptr<NativeLibrary>(new NativeLibrary(handle));
}

bool NativeLibrary::ofAnotherArchitecture([[maybe_unused]] const std::string &path)
{
#if defined(_WIN32)
    return false;
#else
    const ElfStart header = ElfHeader(path.c_str());
    if (!IsElf(header) || !IsElf(OwnHeader()))
        return false; // no library at all: the loader says so
    return header[4] != OwnHeader()[4] || MachineOf(header) != MachineOf(OwnHeader());
#endif
}

std::unique_ptr<NativeLibrary> NativeLibrary::open(const std::string &path)
{
    std::string why;
    return open(path, why);
}

NativeLibrary::NativeLibrary(void *handle)
    : m_handle(handle)
{
    for (const k4::EntryInfo &entry : k4::kEntries) {
        const auto at = std::size_t(entry.entry);
        for (std::string &name : k4::ExportNames(entry)) {
            m_entry[at] = Symbol(m_handle, name.c_str());
            if (m_entry[at]) {
                m_exportName[at] = std::move(name);
                break;
            }
        }
    }
}

NativeLibrary::NativeLibrary(NativeLibrary &&loaded) noexcept
    : m_handle(std::exchange(loaded.m_handle, nullptr))
    , m_entry(loaded.m_entry)
    , m_exportName(std::move(loaded.m_exportName))
{
}

NativeLibrary::~NativeLibrary()
{
    if (m_handle)
        CloseLibrary(m_handle);
}

std::string NativeLibrary::loadedFile() const
{
    return LoadedFileOf(m_handle);
}

CallResult NativeLibrary::call(k4::Entry entry, k4::Arguments arguments)
{
    void *const function = m_entry[std::size_t(entry)];
    if (!function)
        return CallResult::missing(k4::Info(entry).name.data());
    // Each entry point by its own C type, so that its calling convention is the compiler's.
    switch (entry) {
#define K4_ENTRY(name, success, ...)                                                               \
    case k4::Entry::name:                                                                          \
        return k4::CallTyped<K4_EACH(K4_TYPE, __VA_ARGS__)>(                                       \
            reinterpret_cast<decltype(&::name)>(function), arguments);
#include "EntryPoints.def"
    }
    return {};
}

} // namespace k4
