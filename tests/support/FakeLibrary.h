#pragma once

#include "CommunicationLibrary.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One call as the library saw it.
struct RecordedCall {
    std::string entryPoint;
    // The by-value arguments and the values behind the scalar pointers, in argument order.
    std::vector<std::int64_t> values;
    // The bytes of the buffer or record, as many as the caller offered, at the moment of the call.
    std::vector<std::uint8_t> bytes;
    // The text argument, up to its terminating zero.
    std::string text;
};

// What the fake does at one call.
struct ScriptedAnswer {
    ScriptedAnswer(std::int32_t result = 0, std::vector<std::uint8_t> bytes = {},
                   std::optional<std::int64_t> out = std::nullopt)
        : result(result)
        , bytes(std::move(bytes))
        , out(out)
    {
    }

    std::int32_t result = 0;
    // Written from byte 0 of the buffer or record; never more than the caller offered.
    std::vector<std::uint8_t> bytes;
    // Left behind the pointer that the caller reads back: the amount of db_read_ex6 and
    // db_write_ex6, the count of db_buch_ex6 and read_diag_buf_ex6, the state of
    // as_zustand_ex6, the bit value of mb_bittest_ex6.
    std::optional<std::int64_t> out;
};

// An error text as the library writes it: its 8-bit characters ended by a zero byte.
std::vector<std::uint8_t> LibraryText(const QByteArray &text);

// The scripted, recording fake of the library: each entry point answers from its own queue
// (result 0 and nothing written once the queue is empty) and every call is recorded.
class FakeLibrary final : public CommunicationLibrary {
public:
    void script(const std::string &entryPoint, std::vector<ScriptedAnswer> answers);
    // The library lacks this entry point: calling it makes no call.
    void remove(const std::string &entryPoint);

    std::vector<RecordedCall> calls;
    std::vector<RecordedCall> callsOf(const std::string &entryPoint) const;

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
    // Records the call, then answers it: writes the scripted bytes into the offered buffer.
    // Null when the entry point was removed.
    const ScriptedAnswer *take(const char *entryPoint, std::vector<std::int64_t> values,
                               std::uint8_t *buffer, std::int64_t offered,
                               const char *text = nullptr);

    std::map<std::string, std::deque<ScriptedAnswer>> m_answers;
    std::set<std::string> m_missing;
    ScriptedAnswer m_current;
};
