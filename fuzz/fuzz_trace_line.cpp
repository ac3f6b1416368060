// Any bytes as a line of a call trace: read without a fault, and a line that is accepted holds
// every input (or output) of its entry and nothing else, so that a replay can make its call.
#include "TraceLines.h"

#include "NameText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString error;
    const std::optional<k4::TraceLine> line = k4::ReadTraceLine(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), 1, error);
    if (!line) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const bool call = line->event == k4::TraceLine::Event::Call;
    const bool values = call || (line->event == k4::TraceLine::Event::Result && line->code);
    if (!values)
        return 0;
    qsizetype expected = 0;
    for (const k4::ParamInfo &param : line->entry->params) {
        if (!(call ? param.isInput() : param.isOutput()))
            continue;
        ++expected;
        if (!line->values.contains(NameText(param.name)))
            std::abort();
    }
    if (line->values.size() != expected)
        std::abort();
    return 0;
}
