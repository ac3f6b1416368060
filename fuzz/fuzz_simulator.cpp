// Calls the simulated controller's entry points with any arguments, against buffers of exactly
// the length offered with guard bytes behind them, so that any write beyond them is caught.
#include "AnyCall.h"
#include "FuzzInput.h"
#include "LinkedLibrary.h"

#include <algorithm>
#include <cstring>

namespace {

// Every argument is taken off the fuzzer's input.
class InputSource {
public:
    explicit InputSource(FuzzInput &input)
        : m_input(input)
    {
    }

    std::int64_t scalar(const k4::ParamInfo &param, bool isLength)
    {
        std::int64_t value = 0;
        if (param.width == 1)
            value = m_input.take<std::uint8_t>();
        else if (param.width == 2)
            value = m_input.take<std::int16_t>();
        else
            value = m_input.take<std::int32_t>();
        // Mostly buffers that can be made, so that the copying is reached, not only the checks.
        return isLength ? value % 9000 : value;
    }
    bool null(const k4::ParamInfo &) { return (m_input.take<std::uint8_t>() & 7) == 0; }
    std::string text()
    {
        const std::vector<std::uint8_t> bytes = m_input.bytes(12);
        return std::string(bytes.begin(), bytes.end());
    }
    void fill(const k4::ParamInfo &param, std::uint8_t *bytes, std::int32_t count)
    {
        std::memset(bytes, 0, std::size_t(count));
        if (param.direction != k4::Direction::In)
            return;
        const std::vector<std::uint8_t> taken =
            m_input.bytes(std::min<std::size_t>(std::size_t(count), 16));
        std::copy(taken.begin(), taken.end(), bytes);
    }

private:
    FuzzInput &m_input;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    InputSource source(input);
    k4::LinkedLibrary simulator;
    while (!input.empty()) {
        const k4::EntryInfo &entry = k4::kEntries[input.take<std::uint8_t>() % k4::kEntryCount];
        AnyCall call(entry, source);
        call.make(simulator);
        if (!call.guardsIntact())
            __builtin_trap();
    }
    return 0;
}
