// Random arguments at every entry point, against buffers with guard bytes: no call may write
// past the bytes it is offered, and every result code must have a text of its own. The seed is
// fixed, so a failure repeats.
#include "GuardedBuffer.h"
#include "ResultCodes.h"
#include "velmora6.h"

#include <QTest>

#include <array>
#include <random>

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
    for (int call = 0; call < kCalls; ++call) {
        random.nextCall();
        const std::int32_t offered = random.length();
        GuardedBuffer buffer(offered, 0x11);
        std::uint8_t *bytes = random.oneIn(12) ? nullptr : buffer.data();
        std::int32_t lengthValue = offered;
        std::int32_t *length = random.oneIn(12) ? nullptr : &lengthValue;
        std::int32_t scalar = random.amount();
        std::int32_t *pointer = random.oneIn(12) ? nullptr : &scalar;
        std::uint8_t byteValue = 0;
        std::uint8_t *bytePointer = random.oneIn(12) ? nullptr : &byteValue;
        std::int32_t spare = 0;
        std::int32_t *sparePointer = random.oneIn(3) ? nullptr : &spare;

        const int entry = random.below(15);
        std::int32_t code = 0;
        switch (entry) {
        case 0: {
            static constexpr const char *names[] = {"K4ONLINE", "K4ONLINE ", "K4", "", "k4online"};
            std::array<std::uint8_t, 9> record{};
            record[0] = random.u8();
            record[6] = random.oneIn(4) ? random.u8() : 1;
            record[7] = random.u8();
            record[8] = random.oneIn(2) ? 0 : random.u8();
            const char *name = random.oneIn(10) ? nullptr : names[random.below(5)];
            const auto recordLength = random.oneIn(4) ? random.s16() : std::int16_t(9);
            const auto number = random.oneIn(2) ? std::int16_t(random.below(4)) : random.s16();
            code = LoadConnection_ex6(number, name, recordLength,
                                      random.oneIn(12) ? nullptr : record.data());
            break;
        }
        case 1:
            code = UnloadConnection_ex6(random.oneIn(2) ? std::int16_t(random.below(4))
                                                        : random.s16());
            break;
        case 2:
            code = GetErrorMessage_ex6(random.number(), offered, bytes);
            break;
        case 3:
            code = db_read_ex6(random.blockNumber(), random.dataTypeCode(), random.start(), pointer,
                               length, bytes, sparePointer);
            break;
        case 4:
            code = db_write_ex6(random.blockNumber(), random.dataTypeCode(), random.start(),
                                pointer, length, bytes);
            break;
        case 5:
            code = field_read_ex6(random.fieldTypeCode(), random.blockNumber(), random.start(),
                                  random.amount(), length, bytes, sparePointer);
            break;
        case 6:
            code = field_write_ex6(random.fieldTypeCode(), random.blockNumber(), random.start(),
                                   random.amount(), length, bytes);
            break;
        case 7: {
            // The record size tells the library how many bytes the record holds.
            const std::int32_t size = random.oneIn(2) ? 28 : offered;
            GuardedBuffer record(size, 0x22);
            code = as_info_ex6(size, random.oneIn(12) ? nullptr : record.data(), sparePointer);
            QVERIFY(record.guardIntact());
            break;
        }
        case 8:
            code = as_zustand_ex6(bytePointer);
            break;
        case 9:
            code = db_buch_ex6(offered, bytes, pointer);
            break;
        case 10:
            code = read_diag_buf_ex6(offered, bytes, pointer);
            break;
        case 11:
            code = bst_read_diag_ex6(random.blockTypeCode(), random.blockNumber(), pointer, length,
                                     bytes, sparePointer);
            break;
        case 12:
            code = bst_read_stat_ex6(random.blockTypeCode(), offered, bytes, sparePointer);
            break;
        case 13:
            code = mb_setbit_ex6(random.start(), random.bitNumber(), std::uint8_t(random.below(3)));
            break;
        default:
            code = mb_bittest_ex6(random.start(), random.bitNumber(), bytePointer);
            break;
        }
        QVERIFY2(buffer.guardIntact(),
                 qPrintable(QStringLiteral("call %1, entry point %2").arg(call).arg(entry)));
        GuardedBuffer text(256);
        QVERIFY2(GetErrorMessage_ex6(code, text.offered(), text.data()) == velmora::Ok,
                 qPrintable(
                     QStringLiteral("call %1 answered %2, which has no text").arg(call).arg(code)));
        // Only the error text lookup of an unknown code answers that the code is unknown.
        QVERIFY(code != velmora::UnknownCode || entry == 2);
    }
}

QTEST_APPLESS_MAIN(SimulatorFuzz)
#include "tst_simulator_fuzz.moc"
