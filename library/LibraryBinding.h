#pragma once

#include "CommunicationLibrary.h"
#include "velmora6.h"

#include <QString>
#include <QStringList>

#include <memory>

// The real library bound at run time. Each entry point is resolved by its exact name; one that
// the library lacks stays unresolved, and calling it makes no call and names it in the result.
class LibraryBinding final : public CommunicationLibrary {
public:
    struct Outcome {
        std::unique_ptr<LibraryBinding> binding; // null when no library could be loaded
        QString failure;                         // then: the file and the folders searched
    };

    // libVelmora6.so, or Velmora6.dll on Windows.
    static QString fileName();
    // The executable's folder, then the library folder of an installed K4 Test beside it.
    static QStringList searchFolders(const QString &executableFolder);
    // Tries each folder in order, then (when asked) the system's library search path; never the
    // current working directory.
    static Outcome load(const QStringList &folders, bool systemSearchPath = true);

    ~LibraryBinding() override;
    LibraryBinding(const LibraryBinding &) = delete;
    LibraryBinding &operator=(const LibraryBinding &) = delete;

    // The file that was loaded.
    QString path() const { return m_path; }

    CallResult LoadConnection_ex6(std::int16_t connectionNumber, const char *accessPointName,
                                  std::int16_t recordLength, std::uint8_t *record) override;
    CallResult UnloadConnection_ex6(std::int16_t connectionNumber) override;
    CallResult GetErrorMessage_ex6(std::int32_t code, std::int32_t bufferLength,
                                   std::uint8_t *buffer) override;
    CallResult db_read_ex6(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                           std::int16_t startNumber, std::int32_t *amount,
                           std::int32_t *bufferLength, std::uint8_t *buffer,
                           std::int32_t *spare) override;
    CallResult db_write_ex6(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                            std::int16_t startNumber, std::int32_t *amount,
                            std::int32_t *bufferLength, std::uint8_t *buffer) override;
    CallResult field_read_ex6(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                              std::int16_t startNumber, std::int32_t amount,
                              std::int32_t *bufferLength, std::uint8_t *buffer,
                              std::int32_t *spare) override;
    CallResult field_write_ex6(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                               std::int16_t startNumber, std::int32_t amount,
                               std::int32_t *bufferLength, std::uint8_t *buffer) override;
    CallResult as_info_ex6(std::int32_t recordSize, std::uint8_t *record,
                           std::int32_t *spare) override;
    CallResult as_zustand_ex6(std::uint8_t *state) override;
    CallResult db_buch_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                           std::int32_t *count) override;
    CallResult read_diag_buf_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                                 std::int32_t *count) override;
    CallResult bst_read_diag_ex6(std::int32_t blockTypeCode, std::int16_t blockNumber,
                                 std::int32_t *one, std::int32_t *bufferLength,
                                 std::uint8_t *buffer, std::int32_t *spare) override;
    CallResult bst_read_stat_ex6(std::int32_t blockTypeCode, std::int32_t bufferLength,
                                 std::uint8_t *buffer, std::int32_t *spare) override;
    CallResult mb_setbit_ex6(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                             std::uint8_t value) override;
    CallResult mb_bittest_ex6(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                              std::uint8_t *value) override;

private:
    LibraryBinding(void *handle, QString path);
    void *resolve(const char *name) const;

    struct EntryPoints {
        decltype(&::LoadConnection_ex6) LoadConnection_ex6 = nullptr;
        decltype(&::UnloadConnection_ex6) UnloadConnection_ex6 = nullptr;
        decltype(&::GetErrorMessage_ex6) GetErrorMessage_ex6 = nullptr;
        decltype(&::db_read_ex6) db_read_ex6 = nullptr;
        decltype(&::db_write_ex6) db_write_ex6 = nullptr;
        decltype(&::field_read_ex6) field_read_ex6 = nullptr;
        decltype(&::field_write_ex6) field_write_ex6 = nullptr;
        decltype(&::as_info_ex6) as_info_ex6 = nullptr;
        decltype(&::as_zustand_ex6) as_zustand_ex6 = nullptr;
        decltype(&::db_buch_ex6) db_buch_ex6 = nullptr;
        decltype(&::read_diag_buf_ex6) read_diag_buf_ex6 = nullptr;
        decltype(&::bst_read_diag_ex6) bst_read_diag_ex6 = nullptr;
        decltype(&::bst_read_stat_ex6) bst_read_stat_ex6 = nullptr;
        decltype(&::mb_setbit_ex6) mb_setbit_ex6 = nullptr;
        decltype(&::mb_bittest_ex6) mb_bittest_ex6 = nullptr;
    };

    void *m_handle;
    QString m_path;
    EntryPoints m_entry;
};
