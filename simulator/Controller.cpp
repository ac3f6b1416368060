/*
 * Simulates a controller in memory: blocks, byte areas, timers, counters and a diagnostic buffer,
 * reached through calls that return a result code. Reading and writing need an open connection. A
 * transfer first finds an Area, then prepareTransfer cuts the request to the whole elements that
 * fit, and the bytes are copied. Writes that moved bytes also add a diagnostic entry, and those to
 * data blocks update the change time. Running timers and counters are worked out from the steady
 * clock when an area is accessed, and the same clock drives the simulated calendar.
 */
#include "Controller.h"

#include "ResultCodes.h"

#include <algorithm>
#include <cstring>

namespace velmora {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

constexpr char kAccessPointName[] = "K4ONLINE";
constexpr std::int16_t kConnectionRecordLength = 9;
constexpr std::uint8_t kAddressKind = 1;
constexpr std::int32_t kControllerInfoSize = 28;
constexpr char kOrderNumber[] = "VM6-CPU 64-0K4T-0A01"; // exactly the 20 bytes of the record
constexpr std::uint32_t kSerialNumber = 640017;
constexpr std::uint8_t kFirmwareMajor = 6;
constexpr std::uint8_t kFirmwareMinor = 2;
constexpr std::uint8_t kStateStartup = 2;

// The same calendar start every run, so that time stamps read alike in every session.
constexpr sys_days kStartDay = 2024y / May / 6;
// Lies before kStartDay, so that the blocks count as loaded before the session began.
constexpr sys_days kLoadDay = 2024y / April / 22;

constexpr std::uint16_t kEventColdStart = 0x1001;
constexpr std::uint16_t kEventStateChange = 0x1003;
constexpr std::uint16_t kEventConnectionOpened = 0x2001;
constexpr std::uint16_t kEventConnectionClosed = 0x2002;
constexpr std::uint16_t kEventDataBlockWritten = 0x3001;
constexpr std::uint16_t kEventAreaWritten = 0x3002;
constexpr std::uint16_t kEventMarkerBitSet = 0x3003;

constexpr std::uint8_t kBlockTypeDB = 10;
constexpr std::uint8_t kBlockTypeFC = 12;
constexpr std::uint8_t kBlockTypeFB = 14;

struct BlockShape {
    int number;
    // For data blocks also the number of bytes stored; for the other types the length is only
    // reported.
    std::int32_t length;
};
constexpr BlockShape kDataBlocks[] = {{1, 256},    {2, 64},   {10, 512}, {20, 1024},
                                      {100, 2048}, {256, 16}, {300, 128}};
constexpr BlockShape kFunctionBlocks[] = {{1, 1480}, {2, 312}, {10, 2204}};
constexpr BlockShape kFunctions[] = {{1, 96}, {2, 148}, {3, 520}, {100, 64}, {256, 40}};

// Timers lose one step each 100 ms, so 600 runs out after 60 s; counters gain one a second, so 990
// reaches 1000 after 10 s.
constexpr std::uint16_t kLiveTimerStart[Controller::kLiveWords] = {600, 1200, 3000, 6000};
constexpr std::uint16_t kLiveCounterStart[Controller::kLiveWords] = {0, 100, 500, 990};

constexpr std::uint8_t kByteDataType = 2;

// Element size in bytes, or 0 for an unknown code, which findDataBlock turns into BadDataType.
int DataTypeSize(std::uint8_t dataTypeCode)
{
    switch (dataTypeCode) {
    case kByteDataType:
        return 1;
    case 4:
        return 2; // WORD
    case 6:
        return 4; // DWORD
    default:
        return 0;
    }
}

// Takes bits 8 to 15 and drops what lies above them: 300 gives 1 here and 44 from LowByte.
std::uint8_t HighByte(int value)
{
    return std::uint8_t((value >> 8) & 0xFF);
}
std::uint8_t LowByte(int value)
{
    return std::uint8_t(value & 0xFF);
}

// Low byte first: 1000 (0x03E8) is stored as E8 03. restartLiveWords puts words together in the
// same order, so the two must change together.
void PutWord(std::uint8_t *at, std::uint16_t value)
{
    at[0] = LowByte(value);
    at[1] = HighByte(value);
}

// Least significant byte first, whatever the host's byte order: 640017 (0x0009C411) is stored as
// 11 C4 09 00.
void PutLong(std::uint8_t *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = std::uint8_t((value >> (8 * i)) & 0xFF);
}

struct CalendarTime {
    int year, month, day, hour, minute, second, millisecond, isoWeekday;
};

// Flooring to days gives the date, and the remainder gives the time of day. The weekday runs from
// 1 for Monday to 7 for Sunday, so 6 May 2024 gives 1.
CalendarTime Calendar(Controller::Time time)
{
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return {int(date.year()),
            int(unsigned(date.month())),
            int(unsigned(date.day())),
            int(clock.hours().count()),
            int(clock.minutes().count()),
            int(clock.seconds().count()),
            int(clock.subseconds().count()),
            int(weekday{day}.iso_encoding())};
}

// The eight bytes of a diagnostic time stamp.
void PutStamp(std::uint8_t *at, Controller::Time time)
{
    const CalendarTime t = Calendar(time);
    // Each part must fit one byte: the year counts from 2000 and the milliseconds shrink to
    // hundredths of a second, so 2024 becomes 24 and 987 ms becomes 98.
    const std::uint8_t bytes[8] = {std::uint8_t(t.year - 2000),
                                   std::uint8_t(t.month),
                                   std::uint8_t(t.day),
                                   std::uint8_t(t.hour),
                                   std::uint8_t(t.minute),
                                   std::uint8_t(t.second),
                                   std::uint8_t(t.millisecond / 10),
                                   std::uint8_t(t.isoWeekday)};
    std::memcpy(at, bytes, sizeof bytes);
}

} // namespace

// Loads the blocks, fills the areas with patterns, starts the running words and records the
// start-up. m_steadyStart has to be set before the first record(), because now() measures from it.
Controller::Controller(SteadyNow now)
    : m_steadyNow(now)
    , m_steadyStart(now())
{
    int index = 0;
    // The index runs on across the three block tables, so each block gets its own time, 97 s after
    // the one before: 14:05:00, then 14:06:37.
    const auto loadTime = [&index] {
        return Time{kLoadDay + 14h + 5min + seconds(97 * index++)};
    };
    for (const BlockShape &shape : kDataBlocks) {
        Block block;
        block.length = shape.length;
        block.bytes.resize(std::size_t(shape.length));
        // The pattern depends on the block number and the offset, so a read from the wrong place
        // shows: byte 5 of block 10 is 10 + 15 = 25. Values wrap past 255.
        for (int i = 0; i < shape.length; ++i)
            block.bytes[std::size_t(i)] = std::uint8_t((shape.number + 3 * i) & 0xFF);
        block.loaded = block.changed = loadTime();
        m_dataBlocks.emplace(shape.number, std::move(block));
    }
    for (const BlockShape &shape : kFunctionBlocks) {
        Block block;
        block.length = shape.length;
        block.loaded = block.changed = loadTime();
        m_functionBlocks.emplace(shape.number, std::move(block));
    }
    for (const BlockShape &shape : kFunctions) {
        Block block;
        block.length = shape.length;
        block.loaded = block.changed = loadTime();
        m_functions.emplace(shape.number, std::move(block));
    }
    for (int i = 0; i < kInputBytes; ++i)
        m_inputs[std::size_t(i)] = std::uint8_t((37 * i) & 0xFF);
    // Words from kLiveWords on stand still and change only by a write; the ones before them are
    // left to refreshLiveWords.
    for (int k = kLiveWords; k < kTimerWords; ++k)
        PutWord(&m_timers[std::size_t(2 * k)], std::uint16_t(10 * k));
    for (int k = kLiveWords; k < kCounterWords; ++k)
        PutWord(&m_counters[std::size_t(2 * k)], std::uint16_t(k));
    for (int k = 0; k < kLiveWords; ++k) {
        m_liveTimers[std::size_t(k)] = {kLiveTimerStart[k], m_steadyStart};
        m_liveCounters[std::size_t(k)] = {kLiveCounterStart[k], m_steadyStart};
    }
    // Puts the start values into the byte areas, where the loops above filled only the standing
    // words.
    refreshLiveWords();
    // Entries go in at the front, so the state change, recorded second, is read before the cold
    // start.
    record(kEventColdStart, {1});
    record(kEventStateChange, {kStateStartup, kStateRun});
}

// The session begins at 08:00 on kStartDay and moves on with the steady clock: 90 s after
// construction it is 08:01:30, whatever the computer's own date.
Controller::Time Controller::now() const
{
    return Time{kStartDay + 8h} + duration_cast<milliseconds>(m_steadyNow() - m_steadyStart);
}

// Picks the open connection with the highest opening number, the one loaded last. When that one is
// unloaded, the latest of those still open takes its place; null means that none is open.
const Controller::Connection *Controller::current() const
{
    const Connection *latest = nullptr;
    for (const Connection &connection : m_connections) {
        if (connection.open && (!latest || connection.opening > latest->opening))
            latest = &connection;
    }
    return latest;
}

// Null for an unknown code, which the callers report as BadBlockType.
std::map<int, Controller::Block> *Controller::blocksOfType(std::int32_t blockTypeCode)
{
    switch (blockTypeCode) {
    case kBlockTypeDB:
        return &m_dataBlocks;
    case kBlockTypeFB:
        return &m_functionBlocks;
    case kBlockTypeFC:
        return &m_functions;
    default:
        return nullptr;
    }
}

std::int32_t Controller::findDataBlock(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                       Area &area)
{
    // The type is checked before the block, so an unknown type gives BadDataType even when the
    // block is missing too.
    const int elementSize = DataTypeSize(dataTypeCode);
    if (!elementSize)
        return BadDataType;
    const auto found = m_dataBlocks.find(blockNumber);
    if (found == m_dataBlocks.end())
        return NoDataBlock;
    // The area points at the block's own bytes, so a write through it changes the block itself.
    area = {found->second.bytes.data(), found->second.length, elementSize};
    return Ok;
}

std::int32_t Controller::prepareTransfer(const Area &area, std::int16_t startNumber,
                                         std::int32_t amount, std::int32_t bufferLength,
                                         Transfer &transfer) const
{
    if (amount < 0)
        return BadAmount;
    if (bufferLength < 0)
        return BadBufferLength;
    // The start is a byte offset whatever the element size. This check also keeps the difference
    // below above zero.
    if (startNumber < 0 || startNumber >= area.size)
        return StartOutOfRange;
    // Whole elements inside the area from the start on and inside the bytes offered.
    const std::int32_t room = std::min(area.size - startNumber, bufferLength) / area.elementSize;
    transfer.at = area.bytes + startNumber;
    // A request that is too long is shortened, not refused: 10 DWORDs from byte 250 of a block of
    // 256 bytes leave room for 6 / 4 = 1 element, so 4 bytes move. With a buffer of 3 bytes
    // nothing moves, and the result is still Ok.
    transfer.elements = std::min(amount, room);
    transfer.bytes = transfer.elements * area.elementSize;
    return Ok;
}

// Maps an area's letter to its bytes. The block number counts only for 'd'; for the other letters
// it is ignored.
std::int32_t Controller::findArea(std::uint8_t fieldTypeCode, std::int16_t blockNumber, Area &area)
{
    switch (fieldTypeCode) {
    case 'a':
        area = {m_outputs.data(), kOutputBytes};
        return Ok;
    case 'e':
        area = {m_inputs.data(), kInputBytes};
        return Ok;
    case 'm':
        area = {m_markers.data(), kMarkerBytes};
        return Ok;
    case 't':
        // Timers and counters are addressed by byte but moved as words: start 6 with amount 2
        // covers words 3 and 4.
        area = {m_timers.data(), 2 * kTimerWords, 2};
        return Ok;
    case 'z':
        area = {m_counters.data(), 2 * kCounterWords, 2};
        return Ok;
    case 'd':
        // Data bytes of a block are reached like a data block read byte by byte.
        return findDataBlock(blockNumber, kByteDataType, area);
    default:
        return BadFieldType;
    }
}

// Nothing counts between calls: each running word is worked out afresh from its value and time at
// the last start. A timer started at 600 reads 575 after 2.5 s and stays at 0 once it has run out.
void Controller::refreshLiveWords()
{
    const auto steady = m_steadyNow();
    const auto elapsed = [steady](const LiveWord &word) {
        // A clock reading earlier than the word's start counts as no time passed.
        return std::max(steady - word.since, steady_clock::duration::zero());
    };
    for (int k = 0; k < kLiveWords; ++k) {
        const LiveWord &timer = m_liveTimers[std::size_t(k)];
        // The division drops the remainder, so 190 ms count as one tick.
        const auto ticks = elapsed(timer) / 100ms;
        PutWord(&m_timers[std::size_t(2 * k)],
                std::uint16_t(ticks >= timer.value ? 0 : timer.value - ticks));
        const LiveWord &counter = m_liveCounters[std::size_t(k)];
        const auto counted = duration_cast<seconds>(elapsed(counter)).count();
        // Counters wrap at 16 bits: 65535 is followed by 0.
        PutWord(&m_counters[std::size_t(2 * k)], std::uint16_t((counter.value + counted) & 0xFFFF));
    }
}

// Makes a running word go on from a value just written to it. The value is read back from the
// area's bytes, so fieldWrite has to copy before it calls this; without the restart, the next
// refresh would overwrite what was written.
void Controller::restartLiveWords(std::uint8_t fieldTypeCode, std::int32_t first,
                                  std::int32_t bytes)
{
    if (fieldTypeCode != 't' && fieldTypeCode != 'z')
        return;
    const bool timers = fieldTypeCode == 't';
    const std::uint8_t *words = timers ? m_timers.data() : m_counters.data();
    auto &live = timers ? m_liveTimers : m_liveCounters;
    const auto steady = m_steadyNow();
    for (int k = 0; k < kLiveWords; ++k) {
        // Word k covers bytes 2k and 2k + 1, and is skipped when the written range lies wholly
        // before or after it. A write of 4 bytes from byte 2 restarts words 1 and 2 and leaves 0
        // and 3 running.
        if (2 * k + 1 < first || 2 * k >= first + bytes)
            continue;
        live[std::size_t(k)] = {std::uint16_t(words[2 * k] | (words[2 * k + 1] << 8)), steady};
    }
}

// Adds an entry at the front and drops the oldest one beyond kDiagnosticCapacity. The event number
// is stored high byte first, unlike the words that PutWord writes, and info bytes that are not
// given stay zero.
void Controller::record(std::uint16_t eventId, std::initializer_list<std::uint8_t> info)
{
    std::array<std::uint8_t, kDiagnosticEntrySize> entry{};
    entry[0] = HighByte(eventId);
    entry[1] = LowByte(eventId);
    // At most ten info bytes are taken, filling bytes 2 to 11, so that they cannot run into the
    // time stamp in bytes 12 to 19.
    std::copy_n(info.begin(), std::min<std::size_t>(info.size(), 10), entry.begin() + 2);
    PutStamp(entry.data() + 12, now());
    m_diagnostics.push_front(entry);
    if (m_diagnostics.size() > kDiagnosticCapacity)
        m_diagnostics.pop_back();
}

void Controller::blockWritten(std::int16_t blockNumber)
{
    // at() throws for an unknown number; both callers get here only after findDataBlock has found
    // the block.
    Block &block = m_dataBlocks.at(blockNumber);
    block.changed = now();
    block.changedSinceStart = true;
}

std::int32_t Controller::loadConnection(std::int16_t connectionNumber, const char *accessPointName,
                                        std::int16_t recordLength, const std::uint8_t *record)
{
    if (connectionNumber < 0 || connectionNumber >= kConnections)
        return BadConnectionNumber;
    if (!accessPointName)
        return NullPointer;
    // Compares no further than the name's own terminating zero.
    if (std::strncmp(accessPointName, kAccessPointName, sizeof kAccessPointName) != 0)
        return UnknownAccessPoint;
    if (recordLength != kConnectionRecordLength)
        return BadRecordLength;
    if (!record)
        return NullPointer;
    if (record[6] != kAddressKind)
        return BadAddressKind;
    // The record length checked above equals the nine bytes copied here.
    std::array<std::uint8_t, 9> address;
    std::copy_n(record, address.size(), address.begin());
    Connection &connection = m_connections[std::size_t(connectionNumber)];
    // Loading the same address again is accepted and makes this connection the current one;
    // another address is refused until the connection is unloaded.
    if (connection.open && connection.address != address)
        return ConnectionInUse;
    connection.open = true;
    connection.address = address;
    // The number grows with each load, and current() compares it to find the latest.
    connection.opening = ++m_openings;
    // The parameter `record` hides the method of that name, hence `this->`.
    this->record(kEventConnectionOpened,
                 {std::uint8_t(connectionNumber), address[0], address[7], address[8]});
    return Ok;
}

std::int32_t Controller::unloadConnection(std::int16_t connectionNumber)
{
    if (connectionNumber < 0 || connectionNumber >= kConnections)
        return BadConnectionNumber;
    Connection &connection = m_connections[std::size_t(connectionNumber)];
    if (!connection.open)
        return NoConnection;
    // Clears the address as well as the open flag, so that the next load may name a different one.
    connection = Connection{};
    record(kEventConnectionClosed, {std::uint8_t(connectionNumber)});
    return Ok;
}

// The checks that dbRead and dbWrite share. Their order decides which code a call with several
// mistakes gets: null pointers, connection, data type, block, then amount, buffer length and
// start. On a failure the caller's amount and length keep their values.
std::int32_t Controller::prepareDataBlock(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                          std::int16_t startNumber, const std::int32_t *amount,
                                          const std::int32_t *bufferLength, const void *buffer,
                                          Transfer &transfer)
{
    if (!amount || !bufferLength || !buffer)
        return NullPointer;
    if (!current())
        return NoConnection;
    Area area;
    if (const std::int32_t code = findDataBlock(blockNumber, dataTypeCode, area))
        return code;
    return prepareTransfer(area, startNumber, *amount, *bufferLength, transfer);
}

// `amount` and `bufferLength` go in as limits and come back as what was moved. Asking for 100
// WORDs from byte 0 of block 2 (64 bytes) with a buffer of 50 bytes returns amount 25 and length
// 50.
std::int32_t Controller::dbRead(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                std::int16_t startNumber, std::int32_t *amount,
                                std::int32_t *bufferLength, std::uint8_t *buffer)
{
    Transfer transfer;
    if (const std::int32_t code = prepareDataBlock(blockNumber, dataTypeCode, startNumber, amount,
                                                   bufferLength, buffer, transfer))
        return code;
    const std::int32_t bytes = transfer.bytes;
    std::memcpy(buffer, transfer.at, std::size_t(bytes));
    *amount = transfer.elements;
    *bufferLength = bytes;
    return Ok;
}

std::int32_t Controller::dbWrite(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                 std::int16_t startNumber, std::int32_t *amount,
                                 std::int32_t *bufferLength, const std::uint8_t *buffer)
{
    Transfer transfer;
    if (const std::int32_t code = prepareDataBlock(blockNumber, dataTypeCode, startNumber, amount,
                                                   bufferLength, buffer, transfer))
        return code;
    const std::int32_t bytes = transfer.bytes;
    std::memcpy(transfer.at, buffer, std::size_t(bytes));
    *amount = transfer.elements;
    *bufferLength = bytes;
    // A write shortened to nothing still returns Ok, but leaves no change time and no diagnostic
    // entry.
    if (bytes > 0) {
        blockWritten(blockNumber);
        record(kEventDataBlockWritten,
               {HighByte(blockNumber), LowByte(blockNumber), HighByte(startNumber),
                LowByte(startNumber), HighByte(bytes), LowByte(bytes)});
    }
    return Ok;
}

// The counterpart of prepareDataBlock for the lettered areas. The amount comes by value, so the
// caller learns from `bufferLength` alone how much was moved.
std::int32_t Controller::prepareField(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                                      std::int16_t startNumber, std::int32_t amount,
                                      const std::int32_t *bufferLength, const void *buffer,
                                      Transfer &transfer)
{
    if (!bufferLength || !buffer)
        return NullPointer;
    if (!current())
        return NoConnection;
    Area area;
    if (const std::int32_t code = findArea(fieldTypeCode, blockNumber, area))
        return code;
    if (const std::int32_t code =
            prepareTransfer(area, startNumber, amount, *bufferLength, transfer))
        return code;
    // A read shows the running words as they are now; a write of one byte of a running word
    // keeps the other byte's current value.
    refreshLiveWords();
    return Ok;
}

std::int32_t Controller::fieldRead(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                                   std::int16_t startNumber, std::int32_t amount,
                                   std::int32_t *bufferLength, std::uint8_t *buffer)
{
    Transfer transfer;
    if (const std::int32_t code = prepareField(fieldTypeCode, blockNumber, startNumber, amount,
                                               bufferLength, buffer, transfer))
        return code;
    const std::int32_t bytes = transfer.bytes;
    std::memcpy(buffer, transfer.at, std::size_t(bytes));
    *bufferLength = bytes;
    return Ok;
}

std::int32_t Controller::fieldWrite(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                                    std::int16_t startNumber, std::int32_t amount,
                                    std::int32_t *bufferLength, const std::uint8_t *buffer)
{
    Transfer transfer;
    if (const std::int32_t code = prepareField(fieldTypeCode, blockNumber, startNumber, amount,
                                               bufferLength, buffer, transfer))
        return code;
    const std::int32_t bytes = transfer.bytes;
    std::memcpy(transfer.at, buffer, std::size_t(bytes));
    restartLiveWords(fieldTypeCode, startNumber, bytes);
    *bufferLength = bytes;
    if (bytes > 0) {
        const bool dataBlock = fieldTypeCode == 'd';
        if (dataBlock)
            blockWritten(blockNumber);
        // Only data bytes belong to a block; for the other areas the entry shows block 0, whatever
        // number was passed.
        const int shownBlock = dataBlock ? blockNumber : 0;
        record(kEventAreaWritten,
               {fieldTypeCode, HighByte(shownBlock), LowByte(shownBlock), HighByte(startNumber),
                LowByte(startNumber), HighByte(bytes), LowByte(bytes)});
    }
    return Ok;
}

std::int32_t Controller::controllerInfo(std::int32_t recordSize, std::uint8_t *record)
{
    if (!record)
        return NullPointer;
    const Connection *connection = current();
    if (!connection)
        return NoConnection;
    // The size must match exactly; a larger record is refused as well.
    if (recordSize != kControllerInfoSize)
        return BadRecordSize;
    std::memset(record, 0, kControllerInfoSize);
    // Fills bytes 6 to 25 without the string's terminating zero. This comes before the rack check,
    // so a caller that gets FirmwareNotAvailable still has the order number, with the serial
    // number and firmware bytes left at zero.
    std::memcpy(record + 6, kOrderNumber, 20);
    // Through an expansion rack the controller names itself but not its firmware.
    if (connection->address[8] != 0)
        return FirmwareNotAvailable;
    PutLong(record, kSerialNumber);
    record[4] = kFirmwareMajor;
    record[5] = kFirmwareMinor;
    return Ok;
}

std::int32_t Controller::operatingState(std::uint8_t *state)
{
    if (!state)
        return NullPointer;
    if (!current())
        return NoConnection;
    *state = kStateRun;
    return Ok;
}

// Lists the block numbers in ascending order, as the map keeps them, two bytes each. `count` is in
// bytes, not blocks: a buffer of 9 bytes takes four numbers and gives 8. A short buffer ends the
// list early, still with Ok.
std::int32_t Controller::dataBlockDirectory(std::int32_t bufferLength, std::uint8_t *buffer,
                                            std::int32_t *count)
{
    if (!buffer || !count)
        return NullPointer;
    if (!current())
        return NoConnection;
    if (bufferLength < 0)
        return BadBufferLength;
    std::int32_t filled = 0;
    for (const auto &[number, block] : m_dataBlocks) {
        if (filled + 2 > bufferLength)
            break;
        PutWord(buffer + filled, std::uint16_t(number));
        filled += 2;
    }
    *count = filled;
    return Ok;
}

// Copies the newest entries first and whole entries only. `count` is in bytes, and a buffer too
// small for one entry gives 0 with Ok.
std::int32_t Controller::diagnosticBuffer(std::int32_t bufferLength, std::uint8_t *buffer,
                                          std::int32_t *count)
{
    if (!buffer || !count)
        return NullPointer;
    if (!current())
        return NoConnection;
    if (bufferLength < 0)
        return BadBufferLength;
    std::int32_t filled = 0;
    for (const auto &entry : m_diagnostics) {
        if (filled + kDiagnosticEntrySize > bufferLength)
            break;
        std::memcpy(buffer + filled, entry.data(), entry.size());
        filled += kDiagnosticEntrySize;
    }
    *count = filled;
    return Ok;
}

std::int32_t Controller::blockTime(std::int32_t blockTypeCode, std::int16_t blockNumber,
                                   const std::int32_t *selector, std::int32_t *bufferLength,
                                   std::uint8_t *buffer)
{
    if (!selector || !bufferLength || !buffer)
        return NullPointer;
    if (!current())
        return NoConnection;
    std::map<int, Block> *blocks = blocksOfType(blockTypeCode);
    if (!blocks)
        return BadBlockType;
    if (*selector != 1) // one block at a time is all the controller answers
        return BadParameter;
    const auto found = blocks->find(blockNumber);
    if (found == blocks->end())
        return blockTypeCode == kBlockTypeDB ? NoDataBlock : NoBlock;
    if (*bufferLength < 0)
        return BadBufferLength;
    if (*bufferLength < kBlockTimeSize)
        return BufferTooSmall;
    const Block &block = found->second;
    // The load time is reported until the first write, afterwards the time of the last one; the
    // returned code tells which it is.
    const CalendarTime t = Calendar(block.changedSinceStart ? block.changed : block.loaded);
    // The year counts from 1900 here, not from 2000 as in PutStamp: 2024 becomes 124. Months stay
    // 1 to 12.
    const std::int32_t fields[kBlockTimeSize / 4] = {
        t.millisecond, t.second, t.minute, t.hour, t.day, t.month, t.year - 1900, block.length};
    for (int i = 0; i < kBlockTimeSize / 4; ++i)
        PutLong(buffer + 4 * i, std::uint32_t(fields[i]));
    *bufferLength = kBlockTimeSize;
    // BlockChanged comes with a filled buffer, so a caller must not take it for a failed call.
    return block.changedSinceStart ? BlockChanged : Ok;
}

std::int32_t Controller::blockStatistics(std::int32_t blockTypeCode, std::int32_t bufferLength,
                                         std::uint8_t *buffer, std::int32_t *recordCount)
{
    if (!buffer)
        return NullPointer;
    if (!current())
        return NoConnection;
    const std::map<int, Block> *blocks = blocksOfType(blockTypeCode);
    if (!blocks)
        return BadBlockType;
    if (bufferLength < 0)
        return BadBufferLength;
    // Clears the whole buffer, not just the part filled below. An unused record thus begins with
    // 0, which no block type code here equals, so the end shows even to a caller that passes no
    // `recordCount`.
    std::memset(buffer, 0, std::size_t(bufferLength));
    std::int32_t records = 0;
    for (const auto &[number, block] : *blocks) {
        const std::int32_t at = records * kStatisticsRecordSize;
        // Only whole records are written; blocks that do not fit are left out without an error.
        if (at + kStatisticsRecordSize > bufferLength)
            break;
        std::uint8_t *statistics = buffer + at;
        statistics[0] = std::uint8_t(blockTypeCode);
        statistics[1] = block.changedSinceStart ? 1 : 0;
        PutWord(statistics + 2, std::uint16_t(number));
        PutLong(statistics + 4, std::uint32_t(block.length));
        PutStamp(statistics + 8, block.loaded);
        // Equals the load time until the block is first written.
        PutStamp(statistics + 16, block.changed);
        ++records;
    }
    if (recordCount)
        *recordCount = records;
    return Ok;
}

std::int32_t Controller::setMarkerBit(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                                      std::uint8_t value)
{
    if (!current())
        return NoConnection;
    if (markerByteNumber < 0 || markerByteNumber >= kMarkerBytes)
        return MarkerOutOfRange;
    if (bitNumber > 7)
        return BadBitNumber;
    if (value > 1)
        return BadBitValue;
    std::uint8_t &marker = m_markers[std::size_t(markerByteNumber)];
    // Bit 3 gives the mask 0x08: value 1 sets it by OR, value 0 clears it by AND with 0xF7, and
    // the other bits keep their values.
    const auto mask = std::uint8_t(1u << bitNumber);
    marker = std::uint8_t(value ? marker | mask : marker & ~mask);
    // Recorded even when the bit already had this value.
    record(kEventMarkerBitSet,
           {HighByte(markerByteNumber), LowByte(markerByteNumber), bitNumber, value});
    return Ok;
}

// Bit 0 is the lowest: a marker byte of 0x24 gives 1 for bits 2 and 5 and 0 for the rest. `value`
// is written only when the result is Ok.
std::int32_t Controller::testMarkerBit(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                                       std::uint8_t *value)
{
    if (!value)
        return NullPointer;
    if (!current())
        return NoConnection;
    if (markerByteNumber < 0 || markerByteNumber >= kMarkerBytes)
        return MarkerOutOfRange;
    if (bitNumber > 7)
        return BadBitNumber;
    *value = std::uint8_t((m_markers[std::size_t(markerByteNumber)] >> bitNumber) & 1);
    return Ok;
}

} // namespace velmora
