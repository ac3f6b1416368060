#pragma once

#include <cstdint>

// What one call of an entry point gave back. When the loaded library lacks the entry point,
// no call was made and missingEntryPoint names it.
struct CallResult {
    std::int32_t code = 0;
    const char *missingEntryPoint = nullptr;
};

// The library's 15 entry points, the only way a dialog reaches the controller. The run-time
// binding implements it for the real library, the tests' scripted fake for its recordings.
// Widths and argument order are the C entry points' own; buffers are passed by their first byte.
class CommunicationLibrary {
public:
    virtual ~CommunicationLibrary() = default;

    virtual CallResult LoadConnection_ex6(std::int16_t connectionNumber,
                                          const char *accessPointName, std::int16_t recordLength,
                                          std::uint8_t *record) = 0;
    virtual CallResult UnloadConnection_ex6(std::int16_t connectionNumber) = 0;
    virtual CallResult GetErrorMessage_ex6(std::int32_t code, std::int32_t bufferLength,
                                           std::uint8_t *buffer) = 0;
    virtual CallResult db_read_ex6(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                   std::int16_t startNumber, std::int32_t *amount,
                                   std::int32_t *bufferLength, std::uint8_t *buffer,
                                   std::int32_t *spare) = 0;
    virtual CallResult db_write_ex6(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                    std::int16_t startNumber, std::int32_t *amount,
                                    std::int32_t *bufferLength, std::uint8_t *buffer) = 0;
    virtual CallResult field_read_ex6(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                                      std::int16_t startNumber, std::int32_t amount,
                                      std::int32_t *bufferLength, std::uint8_t *buffer,
                                      std::int32_t *spare) = 0;
    virtual CallResult field_write_ex6(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                                       std::int16_t startNumber, std::int32_t amount,
                                       std::int32_t *bufferLength, std::uint8_t *buffer) = 0;
    virtual CallResult as_info_ex6(std::int32_t recordSize, std::uint8_t *record,
                                   std::int32_t *spare) = 0;
    virtual CallResult as_zustand_ex6(std::uint8_t *state) = 0;
    virtual CallResult db_buch_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                                   std::int32_t *count) = 0;
    virtual CallResult read_diag_buf_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                                         std::int32_t *count) = 0;
    virtual CallResult bst_read_diag_ex6(std::int32_t blockTypeCode, std::int16_t blockNumber,
                                         std::int32_t *one, std::int32_t *bufferLength,
                                         std::uint8_t *buffer, std::int32_t *spare) = 0;
    virtual CallResult bst_read_stat_ex6(std::int32_t blockTypeCode, std::int32_t bufferLength,
                                         std::uint8_t *buffer, std::int32_t *spare) = 0;
    virtual CallResult mb_setbit_ex6(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                                     std::uint8_t value) = 0;
    virtual CallResult mb_bittest_ex6(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                                      std::uint8_t *value) = 0;
};
