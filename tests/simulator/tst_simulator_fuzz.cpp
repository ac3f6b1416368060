// Random arguments at every entry point, against buffers with guard bytes: no call may write
// past the bytes it is offered, and every result code must have a text of its own. The seed is
// fixed, so a failure repeats.
#include "AnyCall.h"
#include "LinkedLibrary.h"
#include "ResultCodes.h"

#include <QTest>

#include <cstring>
#include <random>
#include <string_view>

namespace {

class RandomArguments {
public:
    explicit RandomArguments(std::uint32_t seed)
        : m_engine(seed)
    {
    }

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_engine); }
    bool oneIn(int n) { return below(n) == 0; }

    // Mostly values near the edges that the controller checks, sometimes anything.
    std::int32_t number()
    {
        static constexpr std::int32_t edges[] = {
            0,   1,   -1,  2,    7,    8,    9,    63,    64,     127,        128,
            255, 256, 300, 1023, 1024, 2047, 2048, 32767, -32768, 2147483647, -2147483647 - 1};
        if (oneIn(3))
            return std::int32_t(m_engine());
        return edges[below(int(std::size(edges)))];
    }
    std::int16_t s16() { return std::int16_t(number()); }
    std::uint8_t u8() { return std::uint8_t(number()); }

    // Half of the calls come with arguments that the controller mostly accepts, so that the
    // loop reaches the copying and not only the checks.
    void nextCall() { m_plausible = oneIn(2); }
    std::int16_t blockNumber() { return pick<std::int16_t>({1, 2, 10, 20, 100, 256, 300}); }
    std::uint8_t dataTypeCode() { return pick<std::uint8_t>({2, 4, 6}); }
    std::uint8_t fieldTypeCode() { return pick<std::uint8_t>({'a', 'd', 'e', 'm', 't', 'z'}); }
    std::int32_t blockTypeCode() { return pick<std::int32_t>({10, 12, 14}); }
    std::int16_t start() { return pick<std::int16_t>({0, 1, 2, 15, 63, 127, 255, 1000}); }
    std::int32_t amount() { return pick<std::int32_t>({0, 1, 2, 3, 64, 1024, 5000}); }
    std::uint8_t bitNumber() { return pick<std::uint8_t>({0, 1, 7}); }

    // A truthful length: the buffer made for it holds that many bytes.
    std::int32_t length()
    {
        switch (below(4)) {
        case 0:
            return -below(3000);
        case 1:
            return below(40);
        default:
            return below(8192);
        }
    }

    // As an AnyCall source: values by the parameter's name, plausible ones for what the
    // controller checks.
    std::int64_t scalar(const k4::ParamInfo &param, bool isLength)
    {
        const std::string_view name = param.name;
        if (isLength && name == "recordLength")
            return oneIn(4) ? s16() : 9;
        if (isLength && name == "recordSize")
            return oneIn(2) ? 28 : length();
        if (isLength)
            return length();
        if (name == "connectionNumber")
            return oneIn(2) ? below(4) : s16();
        if (name == "blockNumber")
            return blockNumber();
        if (name == "dataTypeCode")
            return dataTypeCode();
        if (name == "fieldTypeCode")
            return fieldTypeCode();
        if (name == "blockTypeCode")
            return blockTypeCode();
        if (name == "startNumber" || name == "markerByteNumber")
            return start();
        if (name == "amount" || name == "count" || name == "one")
            return amount();
        if (name == "bitNumber")
            return bitNumber();
        if (name == "value")
            return below(3);
        if (param.kind == k4::ParamKind::Spare || name == "state")
            return 0;
        return number();
    }
    bool null(const k4::ParamInfo &param)
    {
        if (param.kind == k4::ParamKind::Spare)
            return oneIn(3);
        return oneIn(param.kind == k4::ParamKind::Text ? 10 : 12);
    }
    std::string text()
    {
        static constexpr const char *names[] = {"K4ONLINE", "K4ONLINE ", "K4", "", "k4online"};
        return names[below(int(std::size(names)))];
    }
    // Bytes read by the library: a connection record near a valid one; a buffer to be filled
    // starts with a pattern the controller never writes.
    void fill(const k4::ParamInfo &param, std::uint8_t *bytes, std::int32_t count)
    {
        std::memset(bytes, 0x11, std::size_t(count));
        if (param.kind != k4::ParamKind::Record || param.direction != k4::Direction::In ||
            count < 9)
            return;
        std::memset(bytes, 0, std::size_t(count));
        bytes[0] = u8();
        bytes[6] = oneIn(4) ? u8() : 1;
        bytes[7] = u8();
        bytes[8] = oneIn(2) ? 0 : u8();
    }

private:
    template <typename T> T pick(std::initializer_list<T> plausible)
    {
        if (!m_plausible || oneIn(8))
            return T(number());
        return plausible.begin()[below(int(plausible.size()))];
    }

    std::mt19937 m_engine;
    bool m_plausible = false;
};

} // namespace

class SimulatorFuzz : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void randomCallsKeepToTheirBuffers();
};

void SimulatorFuzz::randomCallsKeepToTheirBuffers()
{
    RandomArguments random(20240506);
    constexpr int kCalls = 6000;
    k4::LinkedLibrary simulator;
    for (int call = 0; call < kCalls; ++call) {
        random.nextCall();
        const k4::EntryInfo &entry = k4::kEntries[std::size_t(random.below(k4::kEntryCount))];
        AnyCall made(entry, random);
        const std::int32_t code = made.make(simulator);
        QVERIFY2(made.guardsIntact(),
                 qPrintable(QStringLiteral("call %1, %2").arg(call).arg(entry.name.data())));
        k4::GuardedBytes text(256);
        QVERIFY2(GetErrorMessage_ex6(code, text.offered(), text.data()) == velmora::Ok,
                 qPrintable(
                     QStringLiteral("call %1 answered %2, which has no text").arg(call).arg(code)));
        // Only the error text lookup of an unknown code answers that the code is unknown.
        QVERIFY(code != velmora::UnknownCode || entry.entry == k4::Entry::GetErrorMessage_ex6);
    }
}

QTEST_APPLESS_MAIN(SimulatorFuzz)
#include "tst_simulator_fuzz.moc"
