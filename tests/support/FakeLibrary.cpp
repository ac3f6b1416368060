#include "FakeLibrary.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<std::uint8_t> bytesOf(const std::uint8_t *buffer, std::int64_t offered)
{
    if (!buffer || offered <= 0)
        return {};
    return {buffer, buffer + offered};
}

template <typename T> void leave(T *target, const ScriptedAnswer &answer)
{
    if (target && answer.out)
        *target = static_cast<T>(*answer.out);
}

} // namespace

std::vector<std::uint8_t> LibraryText(const QByteArray &text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

void FakeLibrary::script(const std::string &entryPoint, std::vector<ScriptedAnswer> answers)
{
    auto &queue = m_answers[entryPoint];
    queue.insert(queue.end(), answers.begin(), answers.end());
}

void FakeLibrary::remove(const std::string &entryPoint)
{
    m_missing.insert(entryPoint);
}

std::vector<RecordedCall> FakeLibrary::callsOf(const std::string &entryPoint) const
{
    std::vector<RecordedCall> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [&](const RecordedCall &call) { return call.entryPoint == entryPoint; });
    return found;
}

const ScriptedAnswer *FakeLibrary::take(const char *entryPoint, std::vector<std::int64_t> values,
                                        std::uint8_t *buffer, std::int64_t offered,
                                        const char *text)
{
    if (m_missing.count(entryPoint))
        return nullptr;
    RecordedCall call;
    call.entryPoint = entryPoint;
    call.values = std::move(values);
    call.bytes = bytesOf(buffer, offered);
    call.text = text ? text : "";
    auto &queue = m_answers[call.entryPoint];
    m_current = ScriptedAnswer{};
    if (!queue.empty()) {
        m_current = queue.front();
        queue.pop_front();
    }
    calls.push_back(std::move(call));
    if (buffer && offered > 0) {
        const auto written = std::min<std::size_t>(m_current.bytes.size(), std::size_t(offered));
        std::copy_n(m_current.bytes.begin(), written, buffer);
    }
    return &m_current;
}

#define K4_ANSWER(answer, ...)                                                                     \
    const ScriptedAnswer *answer = take(__func__, __VA_ARGS__);                                    \
    if (!answer)                                                                                   \
        return {0, __func__};

CallResult FakeLibrary::LoadConnection_ex6(std::int16_t connectionNumber,
                                           const char *accessPointName, std::int16_t recordLength,
                                           std::uint8_t *record)
{
    K4_ANSWER(answer, {connectionNumber, recordLength}, record, 9, accessPointName)
    return {answer->result};
}

CallResult FakeLibrary::UnloadConnection_ex6(std::int16_t connectionNumber)
{
    K4_ANSWER(answer, {connectionNumber}, nullptr, 0)
    return {answer->result};
}

CallResult FakeLibrary::GetErrorMessage_ex6(std::int32_t code, std::int32_t bufferLength,
                                            std::uint8_t *buffer)
{
    K4_ANSWER(answer, {code, bufferLength}, buffer, bufferLength)
    return {answer->result};
}

CallResult FakeLibrary::db_read_ex6(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                    std::int16_t startNumber, std::int32_t *amount,
                                    std::int32_t *bufferLength, std::uint8_t *buffer,
                                    std::int32_t *spare)
{
    K4_ANSWER(answer, {blockNumber, dataTypeCode, startNumber, *amount, *bufferLength, *spare},
              buffer, *bufferLength)
    leave(amount, *answer);
    return {answer->result};
}

CallResult FakeLibrary::db_write_ex6(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                     std::int16_t startNumber, std::int32_t *amount,
                                     std::int32_t *bufferLength, std::uint8_t *buffer)
{
    K4_ANSWER(answer, {blockNumber, dataTypeCode, startNumber, *amount, *bufferLength}, buffer,
              *bufferLength)
    leave(amount, *answer);
    return {answer->result};
}

CallResult FakeLibrary::field_read_ex6(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                                       std::int16_t startNumber, std::int32_t amount,
                                       std::int32_t *bufferLength, std::uint8_t *buffer,
                                       std::int32_t *spare)
{
    K4_ANSWER(answer, {fieldTypeCode, blockNumber, startNumber, amount, *bufferLength, *spare},
              buffer, *bufferLength)
    return {answer->result};
}

CallResult FakeLibrary::field_write_ex6(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                                        std::int16_t startNumber, std::int32_t amount,
                                        std::int32_t *bufferLength, std::uint8_t *buffer)
{
    K4_ANSWER(answer, {fieldTypeCode, blockNumber, startNumber, amount, *bufferLength}, buffer,
              *bufferLength)
    return {answer->result};
}

CallResult FakeLibrary::as_info_ex6(std::int32_t recordSize, std::uint8_t *record,
                                    std::int32_t *spare)
{
    K4_ANSWER(answer, {recordSize, *spare}, record, recordSize)
    return {answer->result};
}

CallResult FakeLibrary::as_zustand_ex6(std::uint8_t *state)
{
    K4_ANSWER(answer, {*state}, nullptr, 0)
    leave(state, *answer);
    return {answer->result};
}

CallResult FakeLibrary::db_buch_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                                    std::int32_t *count)
{
    K4_ANSWER(answer, {bufferLength, *count}, buffer, bufferLength)
    leave(count, *answer);
    return {answer->result};
}

CallResult FakeLibrary::read_diag_buf_ex6(std::int32_t bufferLength, std::uint8_t *buffer,
                                          std::int32_t *count)
{
    K4_ANSWER(answer, {bufferLength, *count}, buffer, bufferLength)
    leave(count, *answer);
    return {answer->result};
}

CallResult FakeLibrary::bst_read_diag_ex6(std::int32_t blockTypeCode, std::int16_t blockNumber,
                                          std::int32_t *one, std::int32_t *bufferLength,
                                          std::uint8_t *buffer, std::int32_t *spare)
{
    K4_ANSWER(answer, {blockTypeCode, blockNumber, *one, *bufferLength, *spare}, buffer,
              *bufferLength)
    return {answer->result};
}

CallResult FakeLibrary::bst_read_stat_ex6(std::int32_t blockTypeCode, std::int32_t bufferLength,
                                          std::uint8_t *buffer, std::int32_t *spare)
{
    K4_ANSWER(answer, {blockTypeCode, bufferLength, *spare}, buffer, bufferLength)
    return {answer->result};
}

CallResult FakeLibrary::mb_setbit_ex6(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                                      std::uint8_t value)
{
    K4_ANSWER(answer, {markerByteNumber, bitNumber, value}, nullptr, 0)
    return {answer->result};
}

CallResult FakeLibrary::mb_bittest_ex6(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                                       std::uint8_t *value)
{
    K4_ANSWER(answer, {markerByteNumber, bitNumber, *value}, nullptr, 0)
    leave(value, *answer);
    return {answer->result};
}
