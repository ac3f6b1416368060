// The controller itself, each test on a fresh one whose clock stands still until the test moves
// it, so that time stamps and running timers and counters can be compared exactly.
#include "Controller.h"
#include "GuardedBytes.h"
#include "ResultCodes.h"

#include <QTest>

#include <array>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// The controller receives only the address of FrozenClock, so the time it returns lives at file
// scope. Tests add to it, and init() sets it back before each one.
std::chrono::steady_clock::time_point frozenNow;
std::chrono::steady_clock::time_point FrozenClock()
{
    return frozenNow;
}

std::array<std::uint8_t, 8> Stamp(std::initializer_list<std::uint8_t> bytes)
{
    std::array<std::uint8_t, 8> all{};
    std::copy(bytes.begin(), bytes.end(), all.begin());
    return all;
}

// Copies the eight bytes from at onwards; at + 7 must still lie inside the buffer.
std::array<std::uint8_t, 8> StampAt(const k4::GuardedBytes &buffer, int at)
{
    std::array<std::uint8_t, 8> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[std::size_t(i)] = buffer[at + i];
    return bytes;
}

// Joins two bytes, low byte first: 88 and 2 give 88 + 2 * 256 = 600.
int Word(const k4::GuardedBytes &buffer, int at)
{
    return buffer[at] | buffer[at + 1] << 8;
}

} // namespace

class SimulatorController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void startIsTheSameEveryRun();
    void changeTimesFollowTheClock();
    void timersAndCountersRunWithTheClock();
    void diagnosticBufferKeepsTheNewestEntries();

private:
    std::unique_ptr<Controller> controller;
    void connect();
};

void SimulatorController::init()
{
    frozenNow = std::chrono::steady_clock::time_point{} + 1000h;
    controller = std::make_unique<Controller>(&FrozenClock);
}

// A failed QCOMPARE returns from this helper only, so the calling test runs on with no connection.
void SimulatorController::connect()
{
    // Station 2 comes first, then address kind 1 at index 6, slot 2 and rack 0.
    const std::uint8_t record[9] = {2, 0, 0, 0, 0, 0, 1, 2, 0};
    QCOMPARE(controller->loadConnection(1, "K4ONLINE", 9, record), Ok);
}

void SimulatorController::startIsTheSameEveryRun()
{
    connect();
    k4::GuardedBytes buffer(60);
    std::int32_t count = 0;
    QCOMPARE(controller->diagnosticBuffer(60, buffer.data(), &count), Ok);
    QCOMPARE(count, 60);
    // Newest first: the connection, the change to RUN, the cold start; Monday 6 May 2024, 08:00.
    QCOMPARE(buffer[0] * 256 + buffer[1], 0x2001);
    QCOMPARE(buffer[20] * 256 + buffer[21], 0x1003);
    QCOMPARE(buffer[22], std::uint8_t(2));
    QCOMPARE(buffer[23], std::uint8_t(3));
    QCOMPARE(buffer[40] * 256 + buffer[41], 0x1001);
    // Entries are 20 bytes long and end with an 8-byte stamp, hence offsets 12, 32 and 52.
    for (int at : {12, 32, 52})
        QCOMPARE(StampAt(buffer, at), Stamp({24, 5, 6, 8, 0, 0, 0, 1}));
}

void SimulatorController::changeTimesFollowTheClock()
{
    connect();
    // The start at 08:00:00 plus this step gives 09:30:30.250, the time expected for the write
    // below.
    frozenNow += 90min + 30s + 250ms;
    std::int32_t amount = 1, length = 1;
    const std::uint8_t data[1] = {9};
    QCOMPARE(controller->dbWrite(10, 2, 0, &amount, &length, data), Ok);

    k4::GuardedBytes time(32);
    const std::int32_t one = 1;
    length = 32;
    QCOMPARE(controller->blockTime(10, 10, &one, &length, time.data()), BlockChanged);
    // Milliseconds, seconds, minutes, hour, day, month counted from 1, years since 1900, and the
    // block's length of 512 bytes.
    const int expected[] = {250, 30, 30, 9, 6, 5, 124, 512};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(time[4 * i] | time[4 * i + 1] << 8, expected[i]);

    k4::GuardedBytes statistics(96 * 3);
    std::int32_t records = 0;
    QCOMPARE(controller->blockStatistics(10, statistics.offered(), statistics.data(), &records),
             Ok);
    const int db10 = 2 * 96; // after DB 1 and DB 2
    QCOMPARE(Word(statistics, db10 + 2), 10);
    QCOMPARE(statistics[db10 + 1], std::uint8_t(1)); // changed since the start
    QCOMPARE(StampAt(statistics, db10 + 8), Stamp({24, 4, 22, 14, 8, 14, 0, 1}));
    // The stamp counts hundredths of a second, so 250 ms appears as 25. The load stamp before it
    // is not moved by the write.
    QCOMPARE(StampAt(statistics, db10 + 16), Stamp({24, 5, 6, 9, 30, 30, 25, 1}));
    QCOMPARE(statistics[96 + 1], std::uint8_t(0)); // DB 2 unchanged
}

void SimulatorController::timersAndCountersRunWithTheClock()
{
    connect();
    k4::GuardedBytes words(16);
    std::int32_t length = 16;
    // The call writes the bytes used back into length, so the full 16 must be offered again on
    // every read.
    const auto read = [&](std::uint8_t area) {
        length = 16;
        QCOMPARE(controller->fieldRead(area, 0, 0, 8, &length, words.data()), Ok);
    };
    read('t');
    QCOMPARE(Word(words, 0), 600);
    QCOMPARE(Word(words, 8), 40); // T4 stands still
    frozenNow += 10s;
    read('t');
    // Timers lose ten units a second: 600 - 10 * 10 = 500.
    QCOMPARE(Word(words, 0), 500);
    QCOMPARE(Word(words, 6), 5900);
    QCOMPARE(Word(words, 8), 40);
    read('z');
    QCOMPARE(Word(words, 2), 110);
    QCOMPARE(Word(words, 8), 4);

    // A written timer runs down from the value written, low byte first.
    const std::uint8_t fifty[2] = {50, 0};
    length = 2;
    QCOMPARE(controller->fieldWrite('t', 0, 0, 1, &length, fifty), Ok);
    frozenNow += 1s;
    read('t');
    QCOMPARE(Word(words, 0), 40);
    // An hour is worth 36000 units, far more than the 40 left, so a timer that ran on would not
    // read 0.
    frozenNow += 1h;
    read('t');
    QCOMPARE(Word(words, 0), 0); // and stops at 0
}

void SimulatorController::diagnosticBufferKeepsTheNewestEntries()
{
    connect();
    // The remainder keeps the marker number within 0 to 255 while i runs past it.
    for (int i = 0; i < 500; ++i)
        QCOMPARE(controller->setMarkerBit(std::int16_t(i % 256), 1, 1), Ok);
    k4::GuardedBytes buffer(8191);
    std::int32_t count = 0;
    QCOMPARE(controller->diagnosticBuffer(8191, buffer.data(), &count), Ok);
    // 8191 bytes would hold 409 entries, so 400 is the controller's own limit and not that of the
    // buffer offered.
    QCOMPARE(count, 400 * 20);
    QCOMPARE(buffer[3], std::uint8_t(499 % 256)); // the latest bit set comes first
    // The last of the 400 entries is 399 calls older than i = 499, which is i = 100.
    QCOMPARE(buffer[20 * 399 + 3], std::uint8_t(100));
}

QTEST_APPLESS_MAIN(SimulatorController)
#include "tst_simulator_controller.moc"
