// The simulated controller behind the library's entry points: connections, memory areas,
// program blocks and the diagnostic buffer, all in memory. Each operation takes the entry
// point's own arguments, checks every one of them and returns a result code; it never writes
// beyond the lengths it is offered. Not thread-safe by itself: the entry points hold one lock.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <vector>

namespace velmora {

class Controller {
public:
    using SteadyNow = std::chrono::steady_clock::time_point (*)();
    // The controller's own clock: calendar time in milliseconds.
    using Time = std::chrono::sys_time<std::chrono::milliseconds>;

    // The clock is a parameter so that a fresh controller can run on a frozen time.
    explicit Controller(SteadyNow now = &std::chrono::steady_clock::now);

    std::int32_t loadConnection(std::int16_t connectionNumber, const char *accessPointName,
                                std::int16_t recordLength, const std::uint8_t *record);
    std::int32_t unloadConnection(std::int16_t connectionNumber);
    std::int32_t dbRead(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                        std::int16_t startNumber, std::int32_t *amount, std::int32_t *bufferLength,
                        std::uint8_t *buffer);
    std::int32_t dbWrite(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                         std::int16_t startNumber, std::int32_t *amount, std::int32_t *bufferLength,
                         const std::uint8_t *buffer);
    std::int32_t fieldRead(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                           std::int16_t startNumber, std::int32_t amount,
                           std::int32_t *bufferLength, std::uint8_t *buffer);
    std::int32_t fieldWrite(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                            std::int16_t startNumber, std::int32_t amount,
                            std::int32_t *bufferLength, const std::uint8_t *buffer);
    std::int32_t controllerInfo(std::int32_t recordSize, std::uint8_t *record);
    std::int32_t operatingState(std::uint8_t *state);
    std::int32_t dataBlockDirectory(std::int32_t bufferLength, std::uint8_t *buffer,
                                    std::int32_t *count);
    std::int32_t diagnosticBuffer(std::int32_t bufferLength, std::uint8_t *buffer,
                                  std::int32_t *count);
    std::int32_t blockTime(std::int32_t blockTypeCode, std::int16_t blockNumber,
                           const std::int32_t *selector, std::int32_t *bufferLength,
                           std::uint8_t *buffer);
    std::int32_t blockStatistics(std::int32_t blockTypeCode, std::int32_t bufferLength,
                                 std::uint8_t *buffer, std::int32_t *recordCount);
    std::int32_t setMarkerBit(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                              std::uint8_t value);
    std::int32_t testMarkerBit(std::int16_t markerByteNumber, std::uint8_t bitNumber,
                               std::uint8_t *value);

    // Sizes and fixed values that the documentation and the tests name.
    static constexpr int kConnections = 64;
    static constexpr int kOutputBytes = 128;
    static constexpr int kInputBytes = 128;
    static constexpr int kMarkerBytes = 256;
    static constexpr int kTimerWords = 128;
    static constexpr int kCounterWords = 64;
    static constexpr int kLiveWords = 4; // timers T0-T3 and counters Z0-Z3 run with the clock
    static constexpr std::size_t kDiagnosticCapacity = 400;
    static constexpr int kDiagnosticEntrySize = 20;
    static constexpr int kStatisticsRecordSize = 96;
    static constexpr int kBlockTimeSize = 32;
    static constexpr std::uint8_t kStateRun = 3;

private:
    struct Connection {
        bool open = false;
        std::array<std::uint8_t, 9> address{};
        std::uint64_t opening = 0; // the larger, the more recently opened
    };
    struct Block {
        std::vector<std::uint8_t> bytes; // contents of a data block; empty for FBs and FCs
        std::int32_t length = 0;
        Time loaded;
        Time changed;
        bool changedSinceStart = false;
    };
    struct Area {
        std::uint8_t *bytes = nullptr;
        std::int32_t size = 0;
        int elementSize = 1;
    };
    struct Transfer {
        std::uint8_t *at = nullptr;
        std::int32_t elements = 0;
        std::int32_t bytes = 0;
    };
    struct LiveWord {
        std::uint16_t value = 0; // at the moment since
        std::chrono::steady_clock::time_point since;
    };

    const Connection *current() const;
    Time now() const;
    std::map<int, Block> *blocksOfType(std::int32_t blockTypeCode);
    // Where a transfer may take place: an area of the memory, or a data block (the element
    // size of its data type). Each gives the first check that fails, in order.
    std::int32_t findArea(std::uint8_t fieldTypeCode, std::int16_t blockNumber, Area &area);
    std::int32_t findDataBlock(std::int16_t blockNumber, std::uint8_t dataTypeCode, Area &area);
    // The checks every transfer makes once its area is found, in their order; then where it
    // starts and how many whole elements fit.
    std::int32_t prepareTransfer(const Area &area, std::int16_t startNumber, std::int32_t amount,
                                 std::int32_t bufferLength, Transfer &transfer) const;
    // Everything a data block or a field access checks before it copies, in the same order both
    // ways, and where it copies.
    std::int32_t prepareDataBlock(std::int16_t blockNumber, std::uint8_t dataTypeCode,
                                  std::int16_t startNumber, const std::int32_t *amount,
                                  const std::int32_t *bufferLength, const void *buffer,
                                  Transfer &transfer);
    std::int32_t prepareField(std::uint8_t fieldTypeCode, std::int16_t blockNumber,
                              std::int16_t startNumber, std::int32_t amount,
                              const std::int32_t *bufferLength, const void *buffer,
                              Transfer &transfer);
    void refreshLiveWords();
    void restartLiveWords(std::uint8_t fieldTypeCode, std::int32_t first, std::int32_t bytes);
    void record(std::uint16_t eventId, std::initializer_list<std::uint8_t> info);
    void blockWritten(std::int16_t blockNumber);

    SteadyNow m_steadyNow;
    std::chrono::steady_clock::time_point m_steadyStart;
    std::array<Connection, kConnections> m_connections{};
    std::uint64_t m_openings = 0;
    std::map<int, Block> m_dataBlocks;
    std::map<int, Block> m_functionBlocks;
    std::map<int, Block> m_functions;
    std::array<std::uint8_t, kOutputBytes> m_outputs{};
    std::array<std::uint8_t, kInputBytes> m_inputs{};
    std::array<std::uint8_t, kMarkerBytes> m_markers{};
    std::array<std::uint8_t, 2 * kTimerWords> m_timers{};
    std::array<std::uint8_t, 2 * kCounterWords> m_counters{};
    std::array<LiveWord, kLiveWords> m_liveTimers{};
    std::array<LiveWord, kLiveWords> m_liveCounters{};
    std::deque<std::array<std::uint8_t, kDiagnosticEntrySize>> m_diagnostics; // newest first
};

} // namespace velmora
