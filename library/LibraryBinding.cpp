#include "LibraryBinding.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace {

#if defined(_WIN32)

void *openLibrary(const QString &path, bool fromSystemSearchPath)
{
    // The safe search of Windows: the application's folder and the system folders, never the
    // current directory.
    const DWORD flags =
        fromSystemSearchPath ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS : LOAD_WITH_ALTERED_SEARCH_PATH;
    return LoadLibraryExW(reinterpret_cast<LPCWSTR>(path.utf16()), nullptr, flags);
}

void closeLibrary(void *handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}

void *symbol(void *handle, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

QString loadedFile(void *handle)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(static_cast<HMODULE>(handle), path, MAX_PATH);
    return QString::fromWCharArray(path);
}

#else

void *openLibrary(const QString &path, bool)
{
    return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
}

void closeLibrary(void *handle)
{
    dlclose(handle);
}

void *symbol(void *handle, const char *name)
{
    return dlsym(handle, name);
}

QString loadedFile(void *handle)
{
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return QFile::decodeName(map->l_name);
}

#endif

bool liesInWorkingDirectory(const QString &file)
{
    const QString folder = QFileInfo(file).absoluteDir().canonicalPath();
    return !folder.isEmpty() && folder == QDir::current().canonicalPath();
}

} // namespace

QString LibraryBinding::fileName()
{
#if defined(_WIN32)
    return QStringLiteral("Velmora6.dll");
#else
    return QStringLiteral("libVelmora6.so");
#endif
}

QStringList LibraryBinding::searchFolders(const QString &executableFolder)
{
    const QDir folder(executableFolder);
    return {folder.absolutePath(),
            QDir::cleanPath(folder.absoluteFilePath(QStringLiteral("../lib")))};
}

LibraryBinding::Outcome LibraryBinding::load(const QStringList &folders, bool systemSearchPath)
{
    for (const QString &folder : folders) {
        if (QDir::isRelativePath(folder))
            continue; // a relative folder would be taken from the working directory
        const QString path = QDir(folder).absoluteFilePath(fileName());
        if (!QFileInfo::exists(path))
            continue;
        if (void *handle = openLibrary(path, false))
            return {std::unique_ptr<LibraryBinding>(new LibraryBinding(handle, path)), {}};
    }
    if (systemSearchPath) {
        if (void *handle = openLibrary(fileName(), true)) {
            const QString path = loadedFile(handle);
            // A search path with an empty or relative entry can reach the working directory.
            if (!liesInWorkingDirectory(path))
                return {std::unique_ptr<LibraryBinding>(new LibraryBinding(handle, path)), {}};
            closeLibrary(handle);
        }
    }
    QStringList searched = folders;
    if (systemSearchPath)
        searched << QStringLiteral("the system's library search path");
    return {nullptr, QStringLiteral("The communication library %1 could not be loaded.\n\n"
                                    "Searched:\n%2")
                         .arg(fileName(), searched.join(u'\n'))};
}

LibraryBinding::LibraryBinding(void *handle, QString path)
    : m_handle(handle)
    , m_path(std::move(path))
{
    const auto bind = [this](auto &entry, const char *name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(resolve(name));
    };
    bind(m_entry.LoadConnection_ex6, "LoadConnection_ex6");
    bind(m_entry.UnloadConnection_ex6, "UnloadConnection_ex6");
    bind(m_entry.GetErrorMessage_ex6, "GetErrorMessage_ex6");
    bind(m_entry.db_read_ex6, "db_read_ex6");
    bind(m_entry.db_write_ex6, "db_write_ex6");
    bind(m_entry.field_read_ex6, "field_read_ex6");
    bind(m_entry.field_write_ex6, "field_write_ex6");
    bind(m_entry.as_info_ex6, "as_info_ex6");
    bind(m_entry.as_zustand_ex6, "as_zustand_ex6");
    bind(m_entry.db_buch_ex6, "db_buch_ex6");
    bind(m_entry.read_diag_buf_ex6, "read_diag_buf_ex6");
    bind(m_entry.bst_read_diag_ex6, "bst_read_diag_ex6");
    bind(m_entry.bst_read_stat_ex6, "bst_read_stat_ex6");
    bind(m_entry.mb_setbit_ex6, "mb_setbit_ex6");
    bind(m_entry.mb_bittest_ex6, "mb_bittest_ex6");
}

LibraryBinding::~LibraryBinding()
{
    closeLibrary(m_handle);
}

void *LibraryBinding::resolve(const char *name) const
{
    return symbol(m_handle, name);
}

namespace {

template <typename Entry, typename... Args>
CallResult call(Entry entry, const char *name, Args... args)
{
    if (!entry)
        return {0, name};
    return {entry(args...), nullptr};
}

} // namespace

#define K4_CALL(name, ...) call(m_entry.name, #name, __VA_ARGS__)

CallResult LibraryBinding::LoadConnection_ex6(std::int16_t connectionNumber,
                                              const char *accessPointName,
                                              std::int16_t recordLength, std::uint8_t *record)
{
    return K4_CALL(LoadConnection_ex6, connectionNumber, accessPointName, recordLength, record);
}

CallResult LibraryBinding::UnloadConnection_ex6(std::int16_t connectionNumber)
{
    return K4_CALL(UnloadConnection_ex6, connectionNumber);
}

CallResult LibraryBinding::GetErrorMessage_ex6(std::int32_t code, std::int32_t bufferLength,
                                               std::uint8_t *buffer)
{
    return K4_CALL(GetErrorMessage_ex6, code, bufferLength, buffer);
}

CallResult LibraryBinding::db_read_ex6(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                       std::int16_t startNumber, std::int32_t *amount,
                                       std::int32_t *bufferLength, std::uint8_t *buffer,
                                       std::int32_t *spare)
{
    return K4_CALL(db_read_ex6, blockNumber, dataTypeCode, startNumber, amount, bufferLength,
                   buffer, spare);
}

CallResult LibraryBinding::db_write_ex6(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                        std::int16_t startNumber, std::int32_t *amount,
                                        std::int32_t *bufferLength, std::uint8_t *buffer)
{
    return K4_CALL(db_write_ex6, blockNumber, dataTypeCode, startNumber, amount, bufferLength,
                   buffer);
}

CallResult LibraryBinding::field_read_ex6(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                                          std::int16_t startNumber, std::int32_t amount,
                                          std::int32_t *bufferLength, std::uint8_t *buffer,
                                          std::int32_t *spare)
{
    return K4_CALL(field_read_ex6, fieldTypeCode, blockNumber, startNumber, amount, bufferLength,
                   buffer, spare);
}

CallResult LibraryBinding::field_write_ex6(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                                           std::int16_t startNumber, std::int32_t amount,
                                           std::int32_t *bufferLength, std::uint8_t *buffer)
{
    return K4_CALL(field_write_ex6, fieldTypeCode, blockNumber, startNumber, amount, bufferLength,
                   buffer);
}

CallResult LibraryBinding::as_info_ex6(std::int32_t recordSize, std::uint8_t *record,
                                       std::int32_t *spare)
{
    return K4_CALL(as_info_ex6, recordSize, record, spare);
}

CallResult LibraryBinding::as_zustand_ex6(std::uint8_t *state)
{
    return K4_CALL(as_zustand_ex6, state);
}

CallResult LibraryBinding::db_buch_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                                       std::int32_t *count)
{
    return K4_CALL(db_buch_ex6, bufferLength, buffer, count);
}

CallResult LibraryBinding::read_diag_buf_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                                             std::int32_t *count)
{
    return K4_CALL(read_diag_buf_ex6, bufferLength, buffer, count);
}

CallResult LibraryBinding::bst_read_diag_ex6(std::int32_t blockTypeCode, std::int16_t blockNumber,
                                             std::int32_t *one, std::int32_t *bufferLength,
                                             std::uint8_t *buffer, std::int32_t *spare)
{
    return K4_CALL(bst_read_diag_ex6, blockTypeCode, blockNumber, one, bufferLength, buffer, spare);
}

CallResult LibraryBinding::bst_read_stat_ex6(std::int32_t blockTypeCode, std::int32_t bufferLength,
                                             std::uint8_t *buffer, std::int32_t *spare)
{
    return K4_CALL(bst_read_stat_ex6, blockTypeCode, bufferLength, buffer, spare);
}

CallResult LibraryBinding::mb_setbit_ex6(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                                         std::uint8_t value)
{
    return K4_CALL(mb_setbit_ex6, markerByteNumber, bitNumber, value);
}

CallResult LibraryBinding::mb_bittest_ex6(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                                          std::uint8_t *value)
{
    return K4_CALL(mb_bittest_ex6, markerByteNumber, bitNumber, value);
}
