#pragma once

#include "CommunicationLibrary.h"
#include "EntryPoints.h"
#include "ExportNames.h"

#include <array>
#include <memory>
#include <string>

namespace k4 {

// A communication library loaded into this process, each entry point resolved by its name (on
// 32-bit Windows also by its decorated names, ExportNames.h); one that the library lacks stays
// unresolved, and calling it makes no call and names it in the result. Plain C++, so that the
// library host can use it without Qt.
class NativeLibrary : public CommunicationLibrary {
public:
    // Loads the file at `path` (UTF-8), a whole path: the system's search by name is never
    // asked, as it could reach the working directory. Null when it cannot be loaded, with the
    // loader's reason in `why` (the missing dependency by its file name, the system's message).
    static std::unique_ptr<NativeLibrary> open(const std::string &path, std::string &why);
    static std::unique_ptr<NativeLibrary> open(const std::string &path);
    // Whether the file is a library for another architecture than this program's: an ELF file
    // of another class or machine (never on Windows, whose loader tells that itself).
    static bool ofAnotherArchitecture(const std::string &path);

    ~NativeLibrary() override;
    NativeLibrary(const NativeLibrary &) = delete;
    NativeLibrary &operator=(const NativeLibrary &) = delete;

    // The file that the system loaded (UTF-8).
    std::string loadedFile() const;
    // The name under which the library exports each entry point, empty where it has none.
    const k4::FoundExports &exportNames() const { return m_exportName; }

    CallResult call(k4::Entry entry, k4::Arguments arguments) override;

protected:
    NativeLibrary(NativeLibrary &&loaded) noexcept;

private:
    explicit NativeLibrary(void *handle);

    void *m_handle;
    std::array<void *, k4::kEntryCount> m_entry{};
    k4::FoundExports m_exportName;
};

} // namespace k4
