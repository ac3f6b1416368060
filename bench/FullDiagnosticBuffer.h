#pragma once

#include "CommunicationLibrary.h"

// The loaded library, every entry point passed through, except that the diagnostic buffer is
// topped up to a full 409 entries after the library's own call: the simulated controller keeps
// fewer, and a full buffer (409 entries of 20 bytes fill 8180 of the 8191 bytes offered) is
// what the benchmark's press lists.
class FullDiagnosticBuffer final : public CommunicationLibrary {
public:
    static constexpr int kEntries = 409;

    explicit FullDiagnosticBuffer(CommunicationLibrary &library)
        : m_library(library)
    {
    }

    CallResult LoadConnection_ex6(std::int16_t connectionNumber, const char *accessPointName,
                                  std::int16_t recordLength, std::uint8_t *record) override
    {
        return m_library.LoadConnection_ex6(connectionNumber, accessPointName, recordLength,
                                            record);
    }
    CallResult UnloadConnection_ex6(std::int16_t connectionNumber) override
    {
        return m_library.UnloadConnection_ex6(connectionNumber);
    }
    CallResult GetErrorMessage_ex6(std::int32_t code, std::int32_t bufferLength,
                                   std::uint8_t *buffer) override
    {
        return m_library.GetErrorMessage_ex6(code, bufferLength, buffer);
    }
    CallResult db_read_ex6(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                           std::int16_t startNumber, std::int32_t *amount,
                           std::int32_t *bufferLength, std::uint8_t *buffer,
                           std::int32_t *spare) override
    {
        return m_library.db_read_ex6(blockNumber, dataTypeCode, startNumber, amount, bufferLength,
                                     buffer, spare);
    }
    CallResult db_write_ex6(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                            std::int16_t startNumber, std::int32_t *amount,
                            std::int32_t *bufferLength, std::uint8_t *buffer) override
    {
        return m_library.db_write_ex6(blockNumber, dataTypeCode, startNumber, amount, bufferLength,
                                      buffer);
    }
    CallResult field_read_ex6(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                              std::int16_t startNumber, std::int32_t amount,
                              std::int32_t *bufferLength, std::uint8_t *buffer,
                              std::int32_t *spare) override
    {
        return m_library.field_read_ex6(fieldTypeCode, blockNumber, startNumber, amount,
                                        bufferLength, buffer, spare);
    }
    CallResult field_write_ex6(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                               std::int16_t startNumber, std::int32_t amount,
                               std::int32_t *bufferLength, std::uint8_t *buffer) override
    {
        return m_library.field_write_ex6(fieldTypeCode, blockNumber, startNumber, amount,
                                         bufferLength, buffer);
    }
    CallResult as_info_ex6(std::int32_t recordSize, std::uint8_t *record,
                           std::int32_t *spare) override
    {
        return m_library.as_info_ex6(recordSize, record, spare);
    }
    CallResult as_zustand_ex6(std::uint8_t *state) override
    {
        return m_library.as_zustand_ex6(state);
    }
    CallResult db_buch_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                           std::int32_t *count) override
    {
        return m_library.db_buch_ex6(bufferLength, buffer, count);
    }
    CallResult read_diag_buf_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                                 std::int32_t *count) override
    {
        const CallResult result = m_library.read_diag_buf_ex6(bufferLength, buffer, count);
        if (result.code != 0 || result.missingEntryPoint || bufferLength < kEntries * 20)
            return result;
        // Older entries below the library's own, each distinct, like a long-running controller's.
        for (int entry = *count / 20; entry < kEntries; ++entry) {
            std::uint8_t *at = buffer + entry * 20;
            const unsigned eventId = 0x1000u + unsigned(entry) * 37u;
            at[0] = std::uint8_t(eventId >> 8);
            at[1] = std::uint8_t(eventId);
            for (int i = 2; i < 20; ++i)
                at[i] = std::uint8_t(entry * 7 + i * 29);
        }
        *count = kEntries * 20;
        return result;
    }
    CallResult bst_read_diag_ex6(std::int32_t blockTypeCode, std::int16_t blockNumber,
                                 std::int32_t *one, std::int32_t *bufferLength,
                                 std::uint8_t *buffer, std::int32_t *spare) override
    {
        return m_library.bst_read_diag_ex6(blockTypeCode, blockNumber, one, bufferLength, buffer,
                                           spare);
    }
    CallResult bst_read_stat_ex6(std::int32_t blockTypeCode, std::int32_t bufferLength,
                                 std::uint8_t *buffer, std::int32_t *spare) override
    {
        return m_library.bst_read_stat_ex6(blockTypeCode, bufferLength, buffer, spare);
    }
    CallResult mb_setbit_ex6(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                             std::uint8_t value) override
    {
        return m_library.mb_setbit_ex6(markerByteNumber, bitNumber, value);
    }
    CallResult mb_bittest_ex6(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                              std::uint8_t *value) override
    {
        return m_library.mb_bittest_ex6(markerByteNumber, bitNumber, value);
    }

private:
    CommunicationLibrary &m_library;
};
