// The simulated controller through its C entry points, as the tool calls them. Every test opens
// and closes its own connection, so the tests run in any order; only data block 10 and the
// program blocks are never written here, so that they still answer "unchanged".
#include "GuardedBytes.h"
#include "ResultCodes.h"
#include "velmora6.h"

#include <QTest>

#include <array>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace velmora;

// The tests compare against the names, which would follow a changed number unnoticed. This pins
// three of the numbers at compile time.
static_assert(NoConnection == 28720 && BlockChanged == 28774 && FirmwareNotAvailable == 28801);

namespace {

// The name has to match in full, case and length included: "k4online" and "K4ONLINE2" are both
// refused with UnknownAccessPoint.
constexpr char kAccessPoint[] = "K4ONLINE";
// Block type codes for bst_read_diag_ex6 and bst_read_stat_ex6. They share the number range of the
// data type codes below only by value, so the two sets must not be mixed up in a call.
constexpr std::uint8_t DB = 10, FB = 14, FC = 12;
// Data type codes, not sizes: BYTE is code 2 but one byte wide, WORD is code 4 and two bytes,
// DWORD is code 6 and four bytes. The tests convert a code to its width before they count bytes.
constexpr std::uint8_t BYTE = 2, WORD = 4, DWORD = 6;

// Builds the nine-byte address record: station at index 0, the address kind 1 at index 6, slot at
// 7 and rack at 8. A kind of 2 is refused, which the failure table checks by changing index 6
// alone.
std::array<std::uint8_t, 9> ConnectionRecord(std::uint8_t station, std::uint8_t slot,
                                             std::uint8_t rack)
{
    return {station, 0, 0, 0, 0, 0, 1, slot, rack};
}

// One open connection for the length of a test.
class OpenConnection {
public:
    // Opening only stores the answer in result. The test has to compare it itself, because a
    // QCOMPARE in here would leave the constructor and not the test.
    explicit OpenConnection(std::int16_t number = 1, std::uint8_t station = 2,
                            std::uint8_t slot = 2, std::uint8_t rack = 0)
        : m_number(number)
    {
        auto record = ConnectionRecord(station, slot, rack);
        result = LoadConnection_ex6(number, kAccessPoint, 9, record.data());
    }
    // Unloads the number whatever result says. A number handed to this class must therefore not
    // belong to another connection that is still needed.
    ~OpenConnection() { UnloadConnection_ex6(m_number); }
    // A copy would unload the same number a second time when it is destroyed, so copying is ruled
    // out.
    OpenConnection(const OpenConnection &) = delete;
    OpenConnection &operator=(const OpenConnection &) = delete;

    std::int32_t result;

private:
    std::int16_t m_number;
};

// Ignores the answer of GetErrorMessage_ex6 on purpose, so that it also returns the text made for
// a code that has none of its own, where the call answers UnknownCode.
std::string ErrorText(std::int32_t code)
{
    k4::GuardedBytes text(256);
    GetErrorMessage_ex6(code, text.offered(), text.data());
    return text.text();
}

// The first 12 bytes of a 20-byte diagnostic entry: two for the event and ten of detail. The time
// stamp in the last eight is left out, since the clock runs freely in these tests.
struct DiagEntry {
    int eventId;
    std::array<std::uint8_t, 10> info;
};

// Fetches the whole buffer on each call and picks one entry by its distance from the newest: 0 is
// the latest, 1 the one before. A failed read or a missing entry gives event -1, which no two-byte
// event number can equal, so the caller's comparison fails visibly.
DiagEntry NewestDiagEntry(int position = 0)
{
    k4::GuardedBytes buffer(8191);
    std::int32_t count = 0;
    const std::int32_t result = read_diag_buf_ex6(buffer.offered(), buffer.data(), &count);
    DiagEntry entry{-1, {}};
    // The count is in bytes, not entries: position 1 needs at least 40 of them before bytes 20 to
    // 39 may be read.
    if (result != Ok || count < 20 * (position + 1))
        return entry;
    const int at = 20 * position;
    // Event numbers have their high byte first, unlike the words and longs elsewhere: 0x20 and
    // 0x01 give 0x2001.
    entry.eventId = buffer[at] * 256 + buffer[at + 1];
    for (int i = 0; i < 10; ++i)
        entry.info[std::size_t(i)] = buffer[at + 2 + i];
    return entry;
}

// Pads the expected detail with zeros to ten bytes, so a comparison also demands that the unused
// bytes of an entry are zero. More than ten values would run past the array.
std::array<std::uint8_t, 10> Info(std::initializer_list<std::uint8_t> bytes)
{
    std::array<std::uint8_t, 10> all{};
    std::copy(bytes.begin(), bytes.end(), all.begin());
    return all;
}

// Joins four bytes, low byte first. For example 17, 196, 9 and 0 give 17 + 196 * 256 + 9 * 65536 =
// 640017, the first number of the controller record.
std::int32_t ReadLong(const k4::GuardedBytes &buffer, int at)
{
    return buffer[at] | buffer[at + 1] << 8 | buffer[at + 2] << 16 | buffer[at + 3] << 24;
}

} // namespace

// All tests talk to the same simulated controller, and what one writes stays there for the next.
// They therefore write a known pattern first, or read the old contents before changing them,
// instead of expecting particular data in a block or area.
class SimulatorEntryPoints : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectionsAreKeptByNumberAndAddress();
    void everyEntryPointNeedsAConnection();
    void failuresAnswerTheirOwnCodeWithAText();
    void errorTextsAreWindows1252AndKeepToTheirBuffer();
    void dataBlocksKeepWhatIsWritten_data();
    void dataBlocksKeepWhatIsWritten();
    void dataBlockAmountsAreShortened_data();
    void dataBlockAmountsAreShortened();
    void fieldsKeepWhatIsWritten_data();
    void fieldsKeepWhatIsWritten();
    void fieldsAreShortenedToAreaAndBuffer();
    void controllerInfoHoldsTheOrderNumber();
    void dataBlockDirectoryListsAsManyAsFit();
    void diagnosticBufferRecordsTheControllersWork();
    void blockTimesAnswerChangedBlocks();
    void blockStatisticsFillWholeRecordsThenZeros();
    void markerBitsAreSetAndTested_data();
    void markerBitsAreSetAndTested();
    void callsFromSeveralThreadsAreAnsweredOneAtATime();
};

void SimulatorEntryPoints::connectionsAreKeptByNumberAndAddress()
{
    // This connection stays open to the end of the test, so it is the one the calls fall back to
    // whenever a later connection closes.
    OpenConnection first(1, 2, 2, 0);
    QCOMPARE(first.result, Ok);
    auto same = ConnectionRecord(2, 2, 0);
    QCOMPARE(LoadConnection_ex6(1, kAccessPoint, 9, same.data()), Ok); // again, same address
    auto other = ConnectionRecord(7, 2, 0);
    // A number in use accepts its own address again but no other: station 7 is refused while
    // number 1 holds station 2.
    QCOMPARE(LoadConnection_ex6(1, kAccessPoint, 9, other.data()), ConnectionInUse);

    // The most recently opened connection is the one used: through a rack it answers 28801.
    std::array<std::uint8_t, 28> record{};
    {
        // The braces matter: leaving them closes number 5, and the next as_info_ex6 must then
        // answer for number 1 again, which has rack 0 and gives Ok.
        OpenConnection throughRack(5, 2, 2, 1);
        QCOMPARE(throughRack.result, Ok);
        QCOMPARE(as_info_ex6(28, record.data(), nullptr), FirmwareNotAvailable);
    }
    QCOMPARE(as_info_ex6(28, record.data(), nullptr), Ok);

    // A valid number without a connection and a number outside 0 to 63 get different answers, so
    // both sides of the limit are tried: 63 and 64.
    QCOMPARE(UnloadConnection_ex6(5), NoConnection); // closed already
    QCOMPARE(UnloadConnection_ex6(63), NoConnection);
    QCOMPARE(UnloadConnection_ex6(64), BadConnectionNumber);
    QCOMPARE(UnloadConnection_ex6(-1), BadConnectionNumber);

    // Every station address, slot and rack answers, and every number from 0 to 63.
    QCOMPARE(OpenConnection(0, 255, 255, 255).result, Ok);
    QCOMPARE(OpenConnection(63, 0, 0, 0).result, Ok);
}

// Opens nothing, and so relies on each other test having closed its connections, which
// OpenConnection does even when a comparison fails and the test returns early.
void SimulatorEntryPoints::everyEntryPointNeedsAConnection()
{
    k4::GuardedBytes buffer(1024);
    std::int32_t amount = 1, length = 1024, one = 1, count = 0;
    std::uint8_t value = 0;
    // The arguments are ones that would be accepted with a connection open, so NoConnection can
    // only come from its absence. Each call is paired with its name, which becomes the message
    // when it fails.
    const std::vector<std::pair<const char *, std::function<std::int32_t()>>> calls = {
        {"db_read_ex6",
         [&] {
             return db_read_ex6(1, BYTE, 0, &amount, &length, buffer.data(), nullptr);
         }},
        {"db_write_ex6",
         [&] {
             return db_write_ex6(1, BYTE, 0, &amount, &length, buffer.data());
         }},
        {"field_read_ex6",
         [&] {
             return field_read_ex6('m', 0, 0, 1, &length, buffer.data(), nullptr);
         }},
        {"field_write_ex6",
         [&] {
             return field_write_ex6('m', 0, 0, 1, &length, buffer.data());
         }},
        {"as_info_ex6",
         [&] {
             return as_info_ex6(28, buffer.data(), nullptr);
         }},
        {"as_zustand_ex6",
         [&] {
             return as_zustand_ex6(&value);
         }},
        {"db_buch_ex6",
         [&] {
             return db_buch_ex6(1024, buffer.data(), &count);
         }},
        {"read_diag_buf_ex6",
         [&] {
             return read_diag_buf_ex6(1024, buffer.data(), &count);
         }},
        {"bst_read_diag_ex6",
         [&] {
             return bst_read_diag_ex6(DB, 1, &one, &length, buffer.data(), nullptr);
         }},
        {"bst_read_stat_ex6",
         [&] {
             return bst_read_stat_ex6(DB, 1024, buffer.data(), nullptr);
         }},
        {"mb_setbit_ex6",
         [&] {
             return mb_setbit_ex6(0, 0, 1);
         }},
        {"mb_bittest_ex6",
         [&] {
             return mb_bittest_ex6(0, 0, &value);
         }},
    };
    for (const auto &[name, call] : calls)
        QVERIFY2(call() == NoConnection, name);
    // The refused calls must leave their outputs alone: the buffer keeps its zeros, amount its 1
    // and count its 0.
    QCOMPARE(buffer[0], std::uint8_t(0));
    QCOMPARE(amount, 1);
    QCOMPARE(count, 0);
    QCOMPARE(ErrorText(NoConnection), std::string("keine Verbindung / no connection"));
}

// Runs a table of calls with one bad argument each, and checks both the code answered and that a
// bilingual text exists for it. A connection is open throughout, because without one the calls
// would answer NoConnection and hide the failure under test.
void SimulatorEntryPoints::failuresAnswerTheirOwnCodeWithAText()
{
    OpenConnection connection;
    QCOMPARE(connection.result, Ok);
    k4::GuardedBytes buffer(1024);
    std::uint8_t value = 0;
    auto record = ConnectionRecord(2, 2, 0);
    auto twoKinds = record;
    twoKinds[6] = 2;
    // Amount and length are taken by value, so each case passes the addresses of fresh copies.
    // Nothing a call writes into them can leak into the next case. The other helpers below treat
    // their length the same way.
    const auto dbRead = [&](std::int16_t block, std::uint8_t type, std::int16_t start,
                            std::int32_t amount, std::int32_t length) {
        return db_read_ex6(block, type, start, &amount, &length, buffer.data(), nullptr);
    };
    const auto dbWrite = [&](std::int16_t block, std::uint8_t type, std::int16_t start,
                             std::int32_t amount, std::int32_t length) {
        return db_write_ex6(block, type, start, &amount, &length, buffer.data());
    };
    const auto fieldRead = [&](std::uint8_t type, std::int16_t block, std::int16_t start,
                               std::int32_t amount, std::int32_t length) {
        return field_read_ex6(type, block, start, amount, &length, buffer.data(), nullptr);
    };
    const auto fieldWrite = [&](std::uint8_t type, std::int16_t start, std::int32_t amount) {
        std::int32_t length = 1024;
        return field_write_ex6(type, 0, start, amount, &length, buffer.data());
    };
    // The third argument is the selector, which has to be 1. The case for two blocks passes 2 and
    // expects BadParameter.
    const auto blockTime = [&](std::int32_t type, std::int16_t block, std::int32_t one,
                               std::int32_t length) {
        return bst_read_diag_ex6(type, block, &one, &length, buffer.data(), nullptr);
    };
    std::int32_t amount = 1, length = 1024, one = 1, count = 0;

    // One row of the table: what names the case in a failure message, call makes the call, and
    // code is the answer expected.
    struct Case {
        const char *what;
        std::function<std::int32_t()> call;
        std::int32_t code;
    };
    // The connection cases use number 2, so a mistaken success would not touch the open number 1.
    // Start addresses are checked even when nothing is asked for: block 1 has bytes 0 to 255, and
    // start 256 with amount 0 is still StartOutOfRange. The buffer is 1024 bytes unless its length
    // is the point of the case. Block numbers such as 3, 4 and 99 are used because no data block
    // has them.
    const Case cases[] = {
        {"connection number 64",
         [&] { return LoadConnection_ex6(64, kAccessPoint, 9, record.data()); },
         BadConnectionNumber},
        {"connection number -1",
         [&] { return LoadConnection_ex6(-1, kAccessPoint, 9, record.data()); },
         BadConnectionNumber},
        {"other access point", [&] { return LoadConnection_ex6(2, "K4OFFLINE", 9, record.data()); },
         UnknownAccessPoint},
        {"longer access point",
         [&] { return LoadConnection_ex6(2, "K4ONLINE2", 9, record.data()); }, UnknownAccessPoint},
        {"access point in lower case",
         [&] { return LoadConnection_ex6(2, "k4online", 9, record.data()); }, UnknownAccessPoint},
        {"no access point", [&] { return LoadConnection_ex6(2, nullptr, 9, record.data()); },
         NullPointer},
        {"record length 8", [&] { return LoadConnection_ex6(2, kAccessPoint, 8, record.data()); },
         BadRecordLength},
        {"no record", [&] { return LoadConnection_ex6(2, kAccessPoint, 9, nullptr); }, NullPointer},
        {"address kind 2", [&] { return LoadConnection_ex6(2, kAccessPoint, 9, twoKinds.data()); },
         BadAddressKind},
        {"db_read data type 0", [&] { return dbRead(1, 0, 0, 1, 1024); }, BadDataType},
        {"db_read data type 3", [&] { return dbRead(1, 3, 0, 1, 1024); }, BadDataType},
        {"db_read block 0", [&] { return dbRead(0, BYTE, 0, 1, 1024); }, NoDataBlock},
        {"db_read block 3", [&] { return dbRead(3, BYTE, 0, 1, 1024); }, NoDataBlock},
        {"db_read block -300", [&] { return dbRead(-300, BYTE, 0, 1, 1024); }, NoDataBlock},
        {"db_read amount -1", [&] { return dbRead(1, BYTE, 0, -1, 1024); }, BadAmount},
        {"db_read buffer length -1", [&] { return dbRead(1, BYTE, 0, 1, -1); }, BadBufferLength},
        {"db_read start -1", [&] { return dbRead(1, BYTE, -1, 1, 1024); }, StartOutOfRange},
        {"db_read start at the end", [&] { return dbRead(1, BYTE, 256, 0, 1024); },
         StartOutOfRange},
        {"db_read no amount",
         [&] { return db_read_ex6(1, BYTE, 0, nullptr, &length, buffer.data(), nullptr); },
         NullPointer},
        {"db_read no buffer",
         [&] { return db_read_ex6(1, BYTE, 0, &amount, &length, nullptr, nullptr); }, NullPointer},
        {"db_write data type 5", [&] { return dbWrite(1, 5, 0, 1, 1024); }, BadDataType},
        {"db_write block 4", [&] { return dbWrite(4, BYTE, 0, 1, 1024); }, NoDataBlock},
        {"db_write start 2048 in block 100", [&] { return dbWrite(100, BYTE, 2048, 1, 1024); },
         StartOutOfRange},
        {"db_write amount -5", [&] { return dbWrite(1, WORD, 0, -5, 1024); }, BadAmount},
        {"db_write no buffer length",
         [&] { return db_write_ex6(1, BYTE, 0, &amount, nullptr, buffer.data()); }, NullPointer},
        {"field_read area 0", [&] { return fieldRead(0, 0, 0, 1, 1024); }, BadFieldType},
        {"field_read area 'A'", [&] { return fieldRead('A', 0, 0, 1, 1024); }, BadFieldType},
        {"field_read 'd' block 3", [&] { return fieldRead('d', 3, 0, 1, 1024); }, NoDataBlock},
        {"field_read amount -1", [&] { return fieldRead('e', 0, 0, -1, 1024); }, BadAmount},
        {"field_read buffer length -2", [&] { return fieldRead('e', 0, 0, 1, -2); },
         BadBufferLength},
        {"field_read outputs from 128", [&] { return fieldRead('a', 0, 128, 1, 1024); },
         StartOutOfRange},
        {"field_read timers from 256", [&] { return fieldRead('t', 0, 256, 1, 1024); },
         StartOutOfRange},
        {"field_read no buffer",
         [&] { return field_read_ex6('m', 0, 0, 1, &length, nullptr, nullptr); }, NullPointer},
        {"field_write area 'x'", [&] { return fieldWrite('x', 0, 1); }, BadFieldType},
        {"field_write counters from 128", [&] { return fieldWrite('z', 128, 1); }, StartOutOfRange},
        {"field_write markers from -1", [&] { return fieldWrite('m', -1, 1); }, StartOutOfRange},
        {"as_info record size 27", [&] { return as_info_ex6(27, buffer.data(), nullptr); },
         BadRecordSize},
        {"as_info no record", [&] { return as_info_ex6(28, nullptr, nullptr); }, NullPointer},
        {"as_zustand no state", [&] { return as_zustand_ex6(nullptr); }, NullPointer},
        {"db_buch buffer length -1", [&] { return db_buch_ex6(-1, buffer.data(), &count); },
         BadBufferLength},
        {"db_buch no count", [&] { return db_buch_ex6(1024, buffer.data(), nullptr); },
         NullPointer},
        {"read_diag_buf buffer length -20",
         [&] { return read_diag_buf_ex6(-20, buffer.data(), &count); }, BadBufferLength},
        {"read_diag_buf no buffer", [&] { return read_diag_buf_ex6(8191, nullptr, &count); },
         NullPointer},
        {"bst_read_diag block type 0", [&] { return blockTime(0, 1, 1, 256); }, BadBlockType},
        {"bst_read_diag block type 11", [&] { return blockTime(11, 1, 1, 256); }, BadBlockType},
        {"bst_read_diag two blocks", [&] { return blockTime(FB, 1, 2, 256); }, BadParameter},
        {"bst_read_diag DB 99", [&] { return blockTime(DB, 99, 1, 256); }, NoDataBlock},
        {"bst_read_diag FB 99", [&] { return blockTime(FB, 99, 1, 256); }, NoBlock},
        {"bst_read_diag FC 300", [&] { return blockTime(FC, 300, 1, 256); }, NoBlock},
        {"bst_read_diag 31 bytes", [&] { return blockTime(FB, 1, 1, 31); }, BufferTooSmall},
        {"bst_read_diag buffer length -1", [&] { return blockTime(FB, 1, 1, -1); },
         BadBufferLength},
        {"bst_read_diag no selector",
         [&] { return bst_read_diag_ex6(FB, 1, nullptr, &length, buffer.data(), nullptr); },
         NullPointer},
        {"bst_read_stat block type 0",
         [&] { return bst_read_stat_ex6(0, 1024, buffer.data(), &one); }, BadBlockType},
        {"bst_read_stat buffer length -96",
         [&] { return bst_read_stat_ex6(DB, -96, buffer.data(), &one); }, BadBufferLength},
        {"bst_read_stat no buffer", [&] { return bst_read_stat_ex6(DB, 1024, nullptr, &one); },
         NullPointer},
        {"mb_setbit marker 256", [&] { return mb_setbit_ex6(256, 0, 1); }, MarkerOutOfRange},
        {"mb_setbit marker -1", [&] { return mb_setbit_ex6(-1, 0, 1); }, MarkerOutOfRange},
        {"mb_setbit bit 8", [&] { return mb_setbit_ex6(0, 8, 1); }, BadBitNumber},
        {"mb_setbit bit 255", [&] { return mb_setbit_ex6(0, 255, 0); }, BadBitNumber},
        {"mb_setbit value 2", [&] { return mb_setbit_ex6(0, 0, 2); }, BadBitValue},
        {"mb_bittest marker 32767", [&] { return mb_bittest_ex6(32767, 0, &value); },
         MarkerOutOfRange},
        {"mb_bittest bit 8", [&] { return mb_bittest_ex6(0, 8, &value); }, BadBitNumber},
        {"mb_bittest no value", [&] { return mb_bittest_ex6(0, 0, nullptr); }, NullPointer},
    };
    for (const Case &c : cases) {
        const std::int32_t code = c.call();
        // The message names the case and both codes, since the line number would be the same for
        // every row.
        QVERIFY2(code == c.code, qPrintable(QStringLiteral("%1: %2 instead of %3")
                                                .arg(QLatin1String(c.what))
                                                .arg(code)
                                                .arg(c.code)));
        k4::GuardedBytes text(256);
        // The Ok matters as well as the separator: the text made up for an unknown code also
        // contains " / ", but comes with UnknownCode.
        QCOMPARE(GetErrorMessage_ex6(code, text.offered(), text.data()), Ok);
        QVERIFY2(text.text().find(" / ") != std::string::npos, c.what);
    }
    // None of the failed calls may have written outside the shared buffer or stored anything in
    // value or count.
    QVERIFY(buffer.intact());
    QCOMPARE(value, std::uint8_t(0));
    QCOMPARE(count, 0);
    QCOMPARE(ErrorText(NoDataBlock),
             std::string("Datenbaustein nicht vorhanden / data block does not exist"));
}

void SimulatorEntryPoints::errorTextsAreWindows1252AndKeepToTheirBuffer()
{
    QCOMPARE(ErrorText(Ok), std::string("kein Fehler / no error"));
    // The umlaut must be the single byte 0xFC, as Windows-1252 has it. UTF-8 would use two bytes,
    // and the comparison would fail.
    QCOMPARE(ErrorText(BadBitNumber),
             std::string("Bitnummer ung\xFCltig (0 bis 7) / invalid bit number (0 to 7)"));
    QCOMPARE(ErrorText(BlockChanged),
             std::string("Baustein seit dem Start ge\xE4ndert / block changed since start"));
    // The literal is split after \xDF because a hexadecimal escape takes in every hex digit that
    // follows, and the e of "erhalb" is one. The other escapes here are followed by l and n, so
    // they end by themselves.
    QCOMPARE(ErrorText(StartOutOfRange),
             std::string("Startadresse au\xDF"
                         "erhalb des Bereichs / start address out of range"));

    // A code without a text of its own gets one that names it.
    k4::GuardedBytes unknown(256);
    // The answer says the code is unknown, yet the text is still written and shows the number both
    // ways: 12345 is 0x3039.
    QCOMPARE(GetErrorMessage_ex6(12345, unknown.offered(), unknown.data()), UnknownCode);
    QCOMPARE(unknown.text(), std::string("unbekannter Fehlercode 0x3039 (12345) / "
                                         "unknown error code 0x3039 (12345)"));
    // A negative code is shown in hexadecimal as its 32-bit pattern, so -1 becomes 0xFFFFFFFF,
    // while the decimal keeps the sign.
    QCOMPARE(ErrorText(-1), std::string("unbekannter Fehlercode 0xFFFFFFFF (-1) / "
                                        "unknown error code 0xFFFFFFFF (-1)"));

    // Cut to the bytes offered, terminating zero included.
    k4::GuardedBytes cut(5, 0xEE);
    // Five bytes hold four characters and the terminating zero, so "kein Fehler / no error" is cut
    // to "kein". BufferTooSmall reports the cut, but the shortened text can be used.
    QCOMPARE(GetErrorMessage_ex6(Ok, cut.offered(), cut.data()), BufferTooSmall);
    QCOMPARE(cut.text(), std::string("kein"));
    QVERIFY(cut.intact());
    // With one byte there is room for the terminating zero only. The fill of 0xEE shows that the
    // zero was really written and was not there before.
    k4::GuardedBytes single(1, 0xEE);
    QCOMPARE(GetErrorMessage_ex6(Ok, 1, single.data()), BufferTooSmall);
    QCOMPARE(single[0], std::uint8_t(0));
    QVERIFY(single.intact());

    k4::GuardedBytes none(0);
    // With no room even for the terminating zero nothing can be written, so a length of 0 counts
    // as invalid, like a negative one, and not as too small.
    QCOMPARE(GetErrorMessage_ex6(Ok, 0, none.data()), BadBufferLength);
    QCOMPARE(GetErrorMessage_ex6(Ok, -256, none.data()), BadBufferLength);
    QVERIFY(none.intact());
    QCOMPARE(GetErrorMessage_ex6(Ok, 256, nullptr), NullPointer);
}

// Start is a byte address, while amount counts elements of the given type. The rows cover an odd
// start for words, blocks written up to their last byte (1024 + 1024 = 2048 in DB100, 32 * 4 = 128
// in DB300), block numbers above 255 that need both bytes, and an amount of 0, which is accepted.
void SimulatorEntryPoints::dataBlocksKeepWhatIsWritten_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("amount");
    QTest::newRow("DB1 bytes") << 1 << int(BYTE) << 0 << 4;
    QTest::newRow("DB20 words in the middle") << 20 << int(WORD) << 101 << 50;
    QTest::newRow("DB300 double words") << 300 << int(DWORD) << 0 << 32;
    QTest::newRow("DB100 last 1024 bytes") << 100 << int(BYTE) << 1024 << 1024;
    QTest::newRow("DB256 whole") << 256 << int(BYTE) << 0 << 16;
    QTest::newRow("DB2 nothing") << 2 << int(WORD) << 10 << 0;
}

void SimulatorEntryPoints::dataBlocksKeepWhatIsWritten()
{
    QFETCH(int, block);
    QFETCH(int, type);
    QFETCH(int, start);
    QFETCH(int, amount);
    OpenConnection connection;
    // Turns the amount into bytes by the width of the type: 50 words are 100 bytes, 32 double
    // words are 128.
    const int bytes = amount * (type == BYTE ? 1 : type == WORD ? 2 : 4);

    k4::GuardedBytes pattern(1024);
    // The values run from 255 down to 5 and repeat after 251 bytes. None is 0, so a byte that
    // never arrived cannot pass as a match, and the period does not line up with a shift by a
    // power of two.
    for (int i = 0; i < 1024; ++i)
        pattern.data()[i] = std::uint8_t(255 - i % 251);
    // Both are read and written by the call: going in they hold the elements wanted and the bytes
    // offered, coming out the elements and bytes actually moved.
    std::int32_t written = amount, length = 1024;
    QCOMPARE(db_write_ex6(std::int16_t(block), std::uint8_t(type), std::int16_t(start), &written,
                          &length, pattern.data()),
             Ok);
    QCOMPARE(written, amount);
    QCOMPARE(length, bytes);

    k4::GuardedBytes back(1024);
    std::int32_t read = amount;
    // The write left the bytes moved in here, for example 100 after 50 words, so the full size has
    // to be offered anew.
    length = 1024;
    // The other reads pass a null pointer as the last argument; this one passes a real variable,
    // to show that both are accepted.
    std::int32_t spare = 0;
    QCOMPARE(db_read_ex6(std::int16_t(block), std::uint8_t(type), std::int16_t(start), &read,
                         &length, back.data(), &spare),
             Ok);
    QCOMPARE(read, amount);
    for (int i = 0; i < bytes; ++i)
        QCOMPARE(back[i], pattern[i]);
    // The buffer starts out as zeros, so a zero behind the data means the read stopped at the
    // amount asked for.
    for (int i = bytes; i < 1024; ++i)
        QCOMPARE(back[i], std::uint8_t(0));
    QVERIFY(back.intact());
}

// Two limits apply at once, the end of the block and the bytes offered, and the smaller one wins
// after rounding down to whole elements. Shortening is not an error, so each row expects Ok with a
// reduced amount.
void SimulatorEntryPoints::dataBlockAmountsAreShortened_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("shortened");
    // DB1 holds 256 bytes, DB20 1024, DB100 2048.
    QTest::newRow("bytes past the block's end") << 1 << int(BYTE) << 250 << 10 << 1024 << 6;
    // From byte 251 to 255 there are five bytes left, and 5 / 2 rounds down to two words.
    QTest::newRow("words past the end, whole words only")
        << 1 << int(WORD) << 251 << 10 << 1024 << 2;
    // Byte 255 lies inside the block, so the start is valid, but one byte is no whole word: the
    // answer is Ok with amount 0.
    QTest::newRow("last byte, no whole word") << 1 << int(WORD) << 255 << 1 << 1024 << 0;
    QTest::newRow("double words of the whole block") << 1 << int(DWORD) << 0 << 100 << 1024 << 64;
    QTest::newRow("past the bytes offered") << 20 << int(BYTE) << 0 << 2000 << 1024 << 1024;
    QTest::newRow("a few bytes offered") << 20 << int(BYTE) << 0 << 100 << 10 << 10;
    // The block has room for 2048 / 4 = 512 double words, but 1023 / 4 gives only 255, so three of
    // the bytes offered stay unused.
    QTest::newRow("1023 bytes offered, double words")
        << 100 << int(DWORD) << 0 << 1000 << 1023 << 255;
    QTest::newRow("no bytes offered") << 1 << int(BYTE) << 0 << 5 << 0 << 0;
    // Multiplying this amount by two would overflow 32 bits. The block has (2048 - 2) / 2 = 1023
    // words left and the buffer holds 512, so 512 is expected.
    QTest::newRow("the largest amount") << 100 << int(WORD) << 2 << 2147483647 << 1024 << 512;
}

// Works in four steps from the same start address: save the old bytes, write a pattern that is cut
// short, read it back under the same limits, then compare what lies behind the cut with the saved
// bytes.
void SimulatorEntryPoints::dataBlockAmountsAreShortened()
{
    QFETCH(int, block);
    QFETCH(int, type);
    QFETCH(int, start);
    QFETCH(int, amount);
    QFETCH(int, offered);
    QFETCH(int, shortened);
    OpenConnection connection;
    const int size = type == BYTE ? 1 : type == WORD ? 2 : 4;

    k4::GuardedBytes before(1024);
    std::int32_t all = 1024, length = 1024;
    const auto startNumber = std::int16_t(start);
    QCOMPARE(
        db_read_ex6(std::int16_t(block), BYTE, startNumber, &all, &length, before.data(), nullptr),
        Ok);

    // The buffer has exactly the bytes offered, 0 in one row, so that its size and the length
    // passed always agree.
    k4::GuardedBytes pattern(offered, 0x5A);
    std::int32_t written = amount;
    length = offered;
    QCOMPARE(db_write_ex6(std::int16_t(block), std::uint8_t(type), startNumber, &written, &length,
                          pattern.data()),
             Ok);
    // Both outputs have to shrink together: for words from 251, written becomes 2 and length
    // becomes 4.
    QCOMPARE(written, shortened);
    QCOMPARE(length, shortened * size);

    // The fill differs from the 0x5A that was written, so each byte shows whether the read has
    // touched it.
    k4::GuardedBytes back(offered, 0xEE);
    std::int32_t read = amount;
    length = offered;
    QCOMPARE(db_read_ex6(std::int16_t(block), std::uint8_t(type), startNumber, &read, &length,
                         back.data(), nullptr),
             Ok);
    QCOMPARE(read, shortened);
    QVERIFY(back.intact());
    for (int i = 0; i < shortened * size; ++i)
        QCOMPARE(back[i], std::uint8_t(0x5A));
    for (int i = shortened * size; i < offered; ++i)
        QCOMPARE(back[i], std::uint8_t(0xEE)); // nothing written past the shortened amount

    // The block behind the shortened write is unchanged.
    k4::GuardedBytes after(1024);
    // The first read reduced this to the bytes between the start and the block's end, for example
    // 6 from start 250, so it has to be set again.
    all = 1024;
    length = 1024;
    QCOMPARE(
        db_read_ex6(std::int16_t(block), BYTE, startNumber, &all, &length, after.data(), nullptr),
        Ok);
    // The reduced amount is the upper limit here. From start 250 all is 6 and nothing remains to
    // compare; with 10 bytes offered in DB20, bytes 10 to 1023 are compared.
    for (int i = shortened * size; i < all; ++i)
        QCOMPARE(after[i], before[i]);
}

// Only area 'd' uses the block number, so the other areas are given odd ones such as 999 and -7
// and must still work. Timers and counters are counted in words and the rest in bytes, which is
// why the expected bytes have a column of their own: three timers are six bytes.
void SimulatorEntryPoints::fieldsKeepWhatIsWritten_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("bytes");
    QTest::newRow("outputs") << int('a') << 0 << 10 << 5 << 5;
    QTest::newRow("data block 2") << int('d') << 2 << 60 << 4 << 4;
    QTest::newRow("inputs, block number ignored") << int('e') << 999 << 0 << 128 << 128;
    QTest::newRow("markers") << int('m') << -7 << 200 << 56 << 56;
    QTest::newRow("timer words") << int('t') << 0 << 20 << 3 << 6;
    QTest::newRow("counter words") << int('z') << 0 << 126 << 1 << 2;
}

void SimulatorEntryPoints::fieldsKeepWhatIsWritten()
{
    QFETCH(int, area);
    QFETCH(int, block);
    QFETCH(int, start);
    QFETCH(int, amount);
    QFETCH(int, bytes);
    OpenConnection connection;
    const auto code = std::uint8_t(area);

    k4::GuardedBytes pattern(1024);
    // The exclusive or gives each of the 256 byte values once, so a byte in the wrong place is
    // noticed. The longest row needs only 128 of them.
    for (int i = 0; i < 256; ++i)
        pattern.data()[i] = std::uint8_t(i ^ 0x3C);
    std::int32_t length = 1024;
    QCOMPARE(field_write_ex6(code, std::int16_t(block), std::int16_t(start), amount, &length,
                             pattern.data()),
             Ok);
    QCOMPARE(length, bytes);

    k4::GuardedBytes back(1024, 0xEE);
    length = 1024;
    QCOMPARE(field_read_ex6(code, std::int16_t(block), std::int16_t(start), amount, &length,
                            back.data(), nullptr),
             Ok);
    // The length answered is in bytes for every area, even where the amount counts words.
    QCOMPARE(length, bytes);
    for (int i = 0; i < bytes; ++i)
        QCOMPARE(back[i], pattern[i]);
    // The byte right behind the data must still hold the fill, so exactly the expected number was
    // written.
    QCOMPARE(back[bytes], std::uint8_t(0xEE));
    QVERIFY(back.intact());
}

void SimulatorEntryPoints::fieldsAreShortenedToAreaAndBuffer()
{
    OpenConnection connection;
    k4::GuardedBytes buffer(1024, 0xEE);
    std::int32_t length = 1024;
    // From byte 120 only 128 - 120 = 8 output bytes are left of the 20 asked for.
    QCOMPARE(field_read_ex6('a', 0, 120, 20, &length, buffer.data(), nullptr), Ok);
    QCOMPARE(length, 8); // outputs end at byte 127
    QCOMPARE(buffer[8], std::uint8_t(0xEE));

    length = 1024;
    // The start is a byte address even where the amount counts words: the timer area has 256
    // bytes, so from 250 there are six left, or three timers.
    QCOMPARE(field_read_ex6('t', 0, 250, 10, &length, buffer.data(), nullptr), Ok);
    QCOMPARE(length, 6); // three whole timer words

    k4::GuardedBytes few(3, 0xEE);
    // Three bytes hold one whole counter word. The third byte must keep its fill instead of
    // receiving half a counter.
    length = few.offered();
    QCOMPARE(field_read_ex6('z', 0, 8, 100, &length, few.data(), nullptr), Ok);
    QCOMPARE(length, 2);
    QCOMPARE(few[2], std::uint8_t(0xEE));
    QVERIFY(few.intact());

    // Data written through the field entry lands in the data block that db_read_ex6 reads.
    k4::GuardedBytes pattern(4, 0x77);
    length = 4;
    // Block 300 has 128 bytes, so four remain from 124. The buffer offers four as well, and the
    // ten asked for are cut to that.
    QCOMPARE(field_write_ex6('d', 300, 124, 10, &length, pattern.data()), Ok);
    QCOMPARE(length, 4);
    std::int32_t amount = 2;
    length = 1024;
    QCOMPARE(db_read_ex6(300, WORD, 124, &amount, &length, buffer.data(), nullptr), Ok);
    QCOMPARE(amount, 2);
    QCOMPARE(buffer[3], std::uint8_t(0x77));
}

// Reads the 28-byte record once over a direct connection and once through a rack, where only part
// of it is available. The first record is declared outside the braces so that the second can be
// compared with it.
void SimulatorEntryPoints::controllerInfoHoldsTheOrderNumber()
{
    k4::GuardedBytes record(28, 0xEE);
    std::uint8_t state = 0;
    {
        OpenConnection connection(3, 2, 2, 0);
        QCOMPARE(as_info_ex6(28, record.data(), nullptr), Ok);
        // The order number fills bytes 6 to 25 completely, with no zero among them, so the string
        // is built with an explicit length of 20.
        QCOMPARE(std::string(reinterpret_cast<const char *>(record.data() + 6), 20),
                 std::string("VM6-CPU 64-0K4T-0A01"));
        QCOMPARE(ReadLong(record, 0), 640017);
        QCOMPARE(record[4], std::uint8_t(6));
        QCOMPARE(record[5], std::uint8_t(2));
        QCOMPARE(record[26], std::uint8_t(0));
        QCOMPARE(record[27], std::uint8_t(0));
        QVERIFY(record.intact());
        QCOMPARE(as_zustand_ex6(&state), Ok);
        QCOMPARE(state, std::uint8_t(3)); // RUN
    }
    {
        OpenConnection throughRack(3, 2, 0, 1);
        k4::GuardedBytes partial(28, 0xEE);
        // Here the call fails and still delivers something: the order number is filled in and the
        // other eight bytes are set to zero. A caller must not throw the record away because of
        // this code.
        QCOMPARE(as_info_ex6(28, partial.data(), nullptr), FirmwareNotAvailable);
        for (int i = 6; i < 26; ++i)
            QCOMPARE(partial[i], record[i]);
        for (int i : {0, 1, 2, 3, 4, 5, 26, 27})
            QCOMPARE(partial[i], std::uint8_t(0));
        QVERIFY(partial.intact());
    }
    k4::GuardedBytes small(27, 0xEE);
    OpenConnection connection;
    QCOMPARE(as_info_ex6(27, small.data(), nullptr), BadRecordSize);
    // A wrong record size is refused before anything is written, so not even the first byte
    // changes.
    QCOMPARE(small[0], std::uint8_t(0xEE));
    QVERIFY(small.intact());
}

void SimulatorEntryPoints::dataBlockDirectoryListsAsManyAsFit()
{
    OpenConnection connection;
    k4::GuardedBytes buffer(1024, 0xEE);
    std::int32_t count = 0;
    QCOMPARE(db_buch_ex6(1024, buffer.data(), &count), Ok);
    // The count is in bytes: seven block numbers of two bytes each, low byte first. Number 300
    // appears as 44 and 1.
    QCOMPARE(count, 14);
    const int numbers[] = {1, 2, 10, 20, 100, 256, 300};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(buffer[2 * i] + 256 * buffer[2 * i + 1], numbers[i]);
    QCOMPARE(buffer[14], std::uint8_t(0xEE));

    k4::GuardedBytes five(5, 0xEE);
    // An odd byte is left over: five bytes hold two numbers, so the count is 4 and the fifth keeps
    // its fill.
    QCOMPARE(db_buch_ex6(5, five.data(), &count), Ok);
    QCOMPARE(count, 4);
    QCOMPARE(five[4], std::uint8_t(0xEE));
    QVERIFY(five.intact());

    k4::GuardedBytes none(0);
    // Offering no bytes is valid here and answers a count of 0, unlike GetErrorMessage_ex6, which
    // refuses a length of 0.
    QCOMPARE(db_buch_ex6(0, none.data(), &count), Ok);
    QCOMPARE(count, 0);
    QVERIFY(none.intact());
}

// After each kind of action the newest entry must describe it. Reading the buffer adds no entry
// itself, so NewestDiagEntry can be called repeatedly for the same event.
void SimulatorEntryPoints::diagnosticBufferRecordsTheControllersWork()
{
    OpenConnection connection(9, 45, 2, 1);
    DiagEntry entry = NewestDiagEntry();
    QCOMPARE(entry.eventId, 0x2001);
    // The detail repeats the connection's number, station, slot and rack in that order. Four
    // different values are mostly used so that a swap would show.
    QCOMPARE(entry.info, Info({9, 45, 2, 1}));

    k4::GuardedBytes pattern(1024);
    std::int32_t amount = 3, length = 1024;
    QCOMPARE(db_write_ex6(20, WORD, 258, &amount, &length, pattern.data()), Ok);
    entry = NewestDiagEntry();
    QCOMPARE(entry.eventId, 0x3001);
    // Two-byte values with the high byte first: block 20, start 258 as 1 and 2, since 1 * 256 + 2
    // = 258, and 6 bytes for the three words.
    QCOMPARE(entry.info, Info({0, 20, 1, 2, 0, 6}));

    length = 1024;
    QCOMPARE(field_write_ex6('z', 0, 44, 2, &length, pattern.data()), Ok);
    entry = NewestDiagEntry();
    QCOMPARE(entry.eventId, 0x3002);
    // The area letter comes first and pushes the two-byte values to odd positions: 0, then start
    // 44, then 4 bytes for two counters.
    QCOMPARE(entry.info, Info({'z', 0, 0, 0, 44, 0, 4}));

    QCOMPARE(mb_setbit_ex6(200, 7, 1), Ok);
    entry = NewestDiagEntry();
    QCOMPARE(entry.eventId, 0x3003);
    QCOMPARE(entry.info, Info({0, 200, 7, 1}));
    QCOMPARE(NewestDiagEntry(1).eventId, 0x3002); // newest first

    {
        // Opening adds one entry and closing at the brace adds another, so the closing, 0x2002, is
        // the newest afterwards.
        OpenConnection second(10);
    }
    QCOMPARE(NewestDiagEntry().eventId, 0x2002);
    QCOMPARE(NewestDiagEntry().info, Info({10}));

    // Whole entries only, as many as the bytes offered hold.
    k4::GuardedBytes small(39, 0xEE);
    std::int32_t count = -1;
    // One entry takes 20 bytes and 39 do not hold two, so 20 are filled and the byte at index 20
    // keeps its fill.
    QCOMPARE(read_diag_buf_ex6(39, small.data(), &count), Ok);
    QCOMPARE(count, 20);
    QCOMPARE(small[0] * 256 + small[1], 0x2002);
    QCOMPARE(small[20], std::uint8_t(0xEE));
    QVERIFY(small.intact());

    k4::GuardedBytes all(8191);
    QCOMPARE(read_diag_buf_ex6(8191, all.data(), &count), Ok);
    QVERIFY(count > 0 && count % 20 == 0);
    // The controller's start is the oldest entry until the buffer runs full.
    QCOMPARE(all[count - 20] * 256 + all[count - 19], 0x1001);
    QCOMPARE(all[count - 40] * 256 + all[count - 39], 0x1003);
}

// The answer is eight longs: milliseconds, seconds, minutes, hour, day, month, years since 1900,
// and the block's length. Whether the block was changed since the start is told by the return code
// alone, and the time is filled in either way.
void SimulatorEntryPoints::blockTimesAnswerChangedBlocks()
{
    OpenConnection connection;
    k4::GuardedBytes buffer(256);
    std::int32_t one = 1, length = 256;
    // FB 1 was loaded before the start, on 22 April 2024 at 14:16:19.
    QCOMPARE(bst_read_diag_ex6(FB, 1, &one, &length, buffer.data(), nullptr), Ok);
    QCOMPARE(length, 32);
    QCOMPARE(ReadLong(buffer, 4), 19);
    QCOMPARE(ReadLong(buffer, 8), 16);
    QCOMPARE(ReadLong(buffer, 12), 14);
    QCOMPARE(ReadLong(buffer, 16), 22);
    QCOMPARE(ReadLong(buffer, 20), 4);
    QCOMPARE(ReadLong(buffer, 24), 124);
    QCOMPARE(ReadLong(buffer, 28), 1480);
    // Only 32 of the 256 bytes offered are used, so the next one is still zero.
    QCOMPARE(buffer[32], std::uint8_t(0));

    // The call before left 32 here. That would still be enough, but each call is meant to offer
    // the whole buffer.
    length = 256;
    QCOMPARE(bst_read_diag_ex6(DB, 10, &one, &length, buffer.data(), nullptr), Ok);
    QCOMPARE(ReadLong(buffer, 28), 512);
    length = 256;
    QCOMPARE(bst_read_diag_ex6(FC, 256, &one, &length, buffer.data(), nullptr), Ok);

    // A written block answers 28774 with the time of the change, after the start.
    k4::GuardedBytes pattern(1);
    std::int32_t amount = 1;
    length = 1;
    // Block 2 is used because writing to it is allowed here; block 10 has to stay as loaded for
    // the check above.
    QCOMPARE(db_write_ex6(2, BYTE, 0, &amount, &length, pattern.data()), Ok);
    k4::GuardedBytes changed(32);
    length = 32;
    QCOMPARE(bst_read_diag_ex6(DB, 2, &one, &length, changed.data(), nullptr), BlockChanged);
    QCOMPARE(ReadLong(changed, 16), 6);
    QCOMPARE(ReadLong(changed, 20), 5);
    QCOMPARE(ReadLong(changed, 24), 124);
    // The clock is not frozen in this file, so the hour is only compared with the start at 08:00,
    // while the date is compared exactly.
    QVERIFY(ReadLong(changed, 12) >= 8);
    QVERIFY(changed.intact());
}

// Each record takes 96 bytes, with the block type at 0, the number at 2, the length at 4 and the
// load stamp at 8. Space that holds no record is filled with zeros, so the buffer starts as 0xEE
// to make that visible.
void SimulatorEntryPoints::blockStatisticsFillWholeRecordsThenZeros()
{
    OpenConnection connection;
    k4::GuardedBytes buffer(2048, 0xEE);
    std::int32_t records = 0;
    QCOMPARE(bst_read_stat_ex6(DB, 2048, buffer.data(), &records), Ok);
    QCOMPARE(records, 7);
    const int numbers[] = {1, 2, 10, 20, 100, 256, 300};
    const int lengths[] = {256, 64, 512, 1024, 2048, 16, 128};
    for (int i = 0; i < 7; ++i) {
        const int at = 96 * i;
        QCOMPARE(int(buffer[at]), int(DB));
        QCOMPARE(buffer[at + 2] + 256 * buffer[at + 3], numbers[i]);
        QCOMPARE(ReadLong(buffer, at + 4), lengths[i]);
        QCOMPARE(buffer[at + 8], std::uint8_t(24)); // loaded in 2024
    }
    // 2048 bytes would hold 21 records, but only seven data blocks exist, so everything from byte
    // 672 on must be zero.
    for (int i = 7 * 96; i < 2048; ++i)
        QCOMPARE(buffer[i], std::uint8_t(0));
    QVERIFY(buffer.intact());

    k4::GuardedBytes two(200, 0xEE);
    // 200 bytes hold two records of 96, and the remaining eight bytes are cleared rather than left
    // with half a record.
    QCOMPARE(bst_read_stat_ex6(FC, 200, two.data(), &records), Ok);
    QCOMPARE(records, 2);
    QCOMPARE(two[96 + 2], std::uint8_t(2));
    for (int i = 192; i < 200; ++i)
        QCOMPARE(two[i], std::uint8_t(0));
    QVERIFY(two.intact());

    // A length of 0 and a null record count are both accepted.
    QCOMPARE(bst_read_stat_ex6(FB, 0, two.data(), nullptr), Ok);
    QCOMPARE(bst_read_stat_ex6(FB, 2048, buffer.data(), &records), Ok);
    QCOMPARE(records, 3);
}

// Covers the lowest bit of the first byte, bit 7, whose neighbour wraps round to bit 0, and byte
// 255, the last one that is not MarkerOutOfRange.
void SimulatorEntryPoints::markerBitsAreSetAndTested_data()
{
    QTest::addColumn<int>("markerByte");
    QTest::addColumn<int>("bit");
    QTest::newRow("first bit") << 0 << 0;
    QTest::newRow("highest bit") << 17 << 7;
    QTest::newRow("last marker byte") << 255 << 4;
}

void SimulatorEntryPoints::markerBitsAreSetAndTested()
{
    QFETCH(int, markerByte);
    QFETCH(int, bit);
    OpenConnection connection;
    const auto byteNumber = std::int16_t(markerByte);
    const auto bitNumber = std::uint8_t(bit);
    const auto neighbour = std::uint8_t((bit + 1) % 8);
    std::uint8_t value = 0xEE;
    k4::GuardedBytes marker(1);
    std::int32_t length = 1;
    // Clears the byte first, because the comparison at the end expects the two bits used here and
    // no others.
    QCOMPARE(field_write_ex6('m', 0, byteNumber, 1, &length, marker.data()), Ok);

    QCOMPARE(mb_setbit_ex6(byteNumber, neighbour, 1), Ok);
    // Goes through setting, clearing and setting again, so both directions are seen and the bit
    // ends up set for the comparison of the whole byte.
    for (std::uint8_t set : {1, 0, 1}) {
        QCOMPARE(mb_setbit_ex6(byteNumber, bitNumber, set), Ok);
        QCOMPARE(mb_bittest_ex6(byteNumber, bitNumber, &value), Ok);
        QCOMPARE(value, set);
        QCOMPARE(mb_bittest_ex6(byteNumber, neighbour, &value), Ok);
        QCOMPARE(value, std::uint8_t(1)); // the other bits of the byte stay
    }

    // The marker area shows the same byte.
    length = 1;
    QCOMPARE(field_read_ex6('m', 0, byteNumber, 1, &length, marker.data(), nullptr), Ok);
    // For bit 7 and its neighbour 0 this is 128 + 1 = 129; for bit 4 and neighbour 5 it is 16 + 32
    // = 48.
    QCOMPARE(int(marker[0]), (1 << bit) | (1 << neighbour));
    QCOMPARE(mb_setbit_ex6(byteNumber, neighbour, 0), Ok);
    QCOMPARE(mb_setbit_ex6(byteNumber, bitNumber, 0), Ok);
}

// Four threads share the one open connection, each changing its own bit and reading the whole
// diagnostic buffer in between. Setting a bit rewrites a shared byte, so calls that overlapped
// could undo each other's change.
void SimulatorEntryPoints::callsFromSeveralThreadsAreAnsweredOneAtATime()
{
    constexpr std::int16_t kMarker = 100;
    constexpr int kThreads = 4;
    OpenConnection connection;
    k4::GuardedBytes clear(1);
    std::int32_t length = 1;
    QCOMPARE(field_write_ex6('m', 0, kMarker, 1, &length, clear.data()), Ok);

    // Each thread flips its own bit of one marker byte; a lost update would show in the byte.
    std::vector<std::int32_t> failures(kThreads, 0);
    std::vector<std::thread> threads;
    // A promise rather than std::latch: MinGW's libstdc++ 12 waits on a latch without a futex
    // and now and then misses the last arrival, leaving every thread waiting.
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    for (int t = 0; t < kThreads; ++t) {
        // The thread number and the shared future are copied into each thread, since t changes as
        // the loop goes on. The failure counts are shared by reference, but each thread touches
        // only its own element, so they need no lock.
        threads.emplace_back([t, &failures, start] {
            k4::GuardedBytes diag(8191);
            std::int32_t count = 0;
            start.wait();
            for (int i = 0; i < 2000; ++i) {
                // Even rounds set the bit and odd ones clear it, so the last round, 1999, leaves
                // it cleared. Failures are only counted here and compared later in the main
                // thread, because a QCOMPARE would return from the lambda alone.
                if (mb_setbit_ex6(kMarker, std::uint8_t(t), std::uint8_t(i % 2 == 0)) != Ok ||
                    read_diag_buf_ex6(diag.offered(), diag.data(), &count) != Ok)
                    ++failures[std::size_t(t)];
            }
        });
    }
    // Released only after all four threads exist, so that none has finished its rounds before the
    // others begin.
    go.set_value();
    // All threads are joined before the first comparison. A QCOMPARE that returned early with a
    // thread still joinable would end the program in std::terminate.
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        QCOMPARE(failures[std::size_t(t)], 0);
    k4::GuardedBytes marker(1);
    length = 1;
    QCOMPARE(field_read_ex6('m', 0, kMarker, 1, &length, marker.data(), nullptr), Ok);
    QCOMPARE(marker[0], std::uint8_t(0)); // every thread ended with its bit cleared
    QCOMPARE(field_write_ex6('m', 0, kMarker, 1, &length, clear.data()), Ok);
}

QTEST_APPLESS_MAIN(SimulatorEntryPoints)
#include "tst_simulator_entry_points.moc"
