/*
 * Loads a communication library with the system's own loader and calls it through resolved
 * addresses. Four small functions, written once for Windows and once for systems with dlopen, hide
 * the platform from the class. The constructor looks up each entry point once and stores its
 * address under the entry's number; call() reads the same slot and casts the address back to the
 * entry point's C type. The addresses are valid only while the handle is open.
 */
#include "NativeLibrary.h"

#include "velmora6.h"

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

// The first conversion only measures, the second fills. The length passed leaves out the
// terminator, which wstring adds itself.
std::wstring Wide(const std::string &text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring converted(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), converted.data(), length);
    return converted;
}

void *OpenLibrary(const std::string &path, bool systemSearchPath)
{
    // The safe search of Windows: the application's folder and the system folders, never the
    // current directory.
    const DWORD flags =
        systemSearchPath ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS : LOAD_WITH_ALTERED_SEARCH_PATH;
    // With the altered search order the path must be absolute; the DLLs that the library needs are
    // then looked for in its own folder.
    return LoadLibraryExW(Wide(path).c_str(), nullptr, flags);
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

void *OpenLibrary(const std::string &path, bool)
{
    // dlopen needs no flag for the search: a name without a slash goes to the system's search, one
    // with a slash is a path. RTLD_NOW makes an unresolved function fail here rather than at its
    // first call.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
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

std::unique_ptr<NativeLibrary> NativeLibrary::open(const std::string &path, bool systemSearchPath)
{
    void *handle = OpenLibrary(path, systemSearchPath);
    if (!handle)
        return nullptr;
    return std::unique_ptr<NativeLibrary>(new NativeLibrary(handle));
}

NativeLibrary::NativeLibrary(void *handle)
    : m_handle(handle)
{
    for (const k4::EntryInfo &entry : k4::kEntries) {
        const auto at = std::size_t(entry.entry);
        // The first name that resolves wins. If none does, the address stays null and the name
        // empty, which call() reports as a missing entry point.
        for (std::string &name : k4::ExportNames(entry)) {
            m_entry[at] = Symbol(m_handle, name.c_str());
            if (m_entry[at]) {
                m_exportName[at] = std::move(name);
                break;
            }
        }
    }
}

// Taking the handle leaves null behind, so that only one of the two objects closes the library.
// The addresses are copied, so the source must not be called afterwards.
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
