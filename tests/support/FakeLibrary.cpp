/*
 * Answers library calls from scripted queues, one per entry point name. A call first gathers its
 * arguments through the entry's parameter table, then is recorded, and only then takes the front
 * answer of its queue and writes it back through the caller's pointers. Tests script answers
 * beforehand and read the recorded calls afterwards.
 */
#include "FakeLibrary.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<std::uint8_t> BytesOf(const std::uint8_t *buffer, std::int64_t offered)
{
    // A negative count would make an invalid range below, so it gives no bytes, like a null
    // buffer.
    if (!buffer || offered <= 0)
        return {};
    return {buffer, buffer + offered};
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
    // Appended, so the answers of repeated script() calls for one entry point are used up in the
    // order given.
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

k4::CallResult FakeLibrary::call(k4::Entry entry, k4::Arguments arguments)
{
    const k4::EntryInfo &info = k4::Info(entry);
    const std::string name(info.name);
    // Returns before recording: a removed entry point leaves nothing in calls and uses up no
    // answer.
    if (m_missing.count(name))
        return k4::CallResult::missing(info.name.data());
    RecordedCall call;
    call.entryPoint = name;
    std::uint8_t *bytes = nullptr;
    std::int64_t offered = 0;
    void *result = nullptr;
    const k4::ParamInfo *resultParam = nullptr;
    for (std::size_t i = 0; i < info.params.size(); ++i) {
        const k4::ParamInfo &param = info.params[i];
        if (param.isScalar())
            call.values.push_back(k4::ReadScalar(param, arguments[i]));
        if (param.kind == k4::ParamKind::Result) {
            result = arguments[i];
            resultParam = &param;
        }
        if (param.kind == k4::ParamKind::Text && arguments[i])
            call.text = static_cast<const char *>(arguments[i]);
        if (param.isBytes()) {
            bytes = static_cast<std::uint8_t *>(arguments[i]);
            offered = k4::OfferedBytes(info, i, arguments);
            // Copied now, because the answer may overwrite the same memory further down.
            call.bytes = BytesOf(bytes, offered);
        }
    }
    calls.push_back(std::move(call));

    auto &queue = m_answers[name];
    // A member, not a local: GCC 12 at -O3 sees the optional of a local as maybe uninitialised.
    m_current = ScriptedAnswer{};
    if (!queue.empty()) {
        m_current = queue.front();
        queue.pop_front();
    }
    const ScriptedAnswer &answer = m_current;
    if (bytes && offered > 0) {
        // The shorter of the two wins: 10 scripted bytes for an offered 4 write 4.
        const auto written = std::min<std::size_t>(answer.bytes.size(), std::size_t(offered));
        std::copy_n(answer.bytes.begin(), written, bytes);
    }
    if (result && answer.out)
        k4::WriteScalar(*resultParam, result, *answer.out);
    return {answer.result};
}
