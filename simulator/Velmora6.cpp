// The library's entry points: each takes the one lock and hands its arguments to the one
// process-wide controller, made at the first call and kept until the process ends.
#include "velmora6.h"

#include "Controller.h"
#include "ResultCodes.h"

#include <mutex>

namespace {

// The mutex is made on the first call, and the language makes that safe when threads arrive
// together. It is not recursive: an entry point that called another locking entry point while
// holding it would block itself, so shared work belongs in the controller and not in calls between
// entry points.
std::mutex &StateLock()
{
    static std::mutex lock;
    return lock;
}

// Call only while holding StateLock().
velmora::Controller &Controller()
{
    // One instance serves all connections and callers, so whatever state a call leaves in it is
    // what the next call finds, from whichever thread that comes. Its construction also runs under
    // the caller's lock.
    static velmora::Controller instance;
    return instance;
}

} // namespace

extern "C" {

int32_t VELMORA6_CALL LoadConnection_ex6(int16_t connectionNumber, const char *accessPointName,
                                         int16_t recordLength, uint8_t *record)
{
    // The guard is taken before Controller() is named and released only after the return value has
    // been computed, so the first-time construction and the whole call are covered. The functions
    // below depend on the same order.
    const std::lock_guard guard(StateLock());
    return Controller().loadConnection(connectionNumber, accessPointName, recordLength, record);
}

int32_t VELMORA6_CALL UnloadConnection_ex6(int16_t connectionNumber)
{
    // Unloading is a call on the controller; the static object itself stays and serves a later
    // load.
    const std::lock_guard guard(StateLock());
    return Controller().unloadConnection(connectionNumber);
}

// Neither makes the controller nor waits for a call in progress, so a result code can be turned
// into text at any time, even before a connection is loaded.
int32_t VELMORA6_CALL GetErrorMessage_ex6(int32_t code, int32_t bufferLength, uint8_t *buffer)
{
    // The texts are constant; no state to guard.
    return velmora::WriteResultText(code, bufferLength, buffer);
}

int32_t VELMORA6_CALL db_read_ex6(int16_t blockNumber, uint8_t dataTypeCode, int16_t startNumber,
                                  int32_t *amount, int32_t *bufferLength, uint8_t *buffer,
                                  int32_t *)
{
    // The unnamed last pointer is neither read nor written, so a caller gets nothing back through
    // it. The amount and the buffer length go on as pointers, which lets the controller change
    // both.
    const std::lock_guard guard(StateLock());
    return Controller().dbRead(blockNumber, dataTypeCode, startNumber, amount, bufferLength,
                               buffer);
}

int32_t VELMORA6_CALL db_write_ex6(int16_t blockNumber, uint8_t dataTypeCode, int16_t startNumber,
                                   int32_t *amount, int32_t *bufferLength, uint8_t *buffer)
{
    const std::lock_guard guard(StateLock());
    return Controller().dbWrite(blockNumber, dataTypeCode, startNumber, amount, bufferLength,
                                buffer);
}

int32_t VELMORA6_CALL field_read_ex6(uint8_t fieldTypeCode, int16_t blockNumber,
                                     int16_t startNumber, int32_t amount, int32_t *bufferLength,
                                     uint8_t *buffer, int32_t *)
{
    // Here the amount is passed by value, unlike in db_read_ex6, so only the buffer length can
    // come back changed.
    const std::lock_guard guard(StateLock());
    return Controller().fieldRead(fieldTypeCode, blockNumber, startNumber, amount, bufferLength,
                                  buffer);
}

int32_t VELMORA6_CALL field_write_ex6(uint8_t fieldTypeCode, int16_t blockNumber,
                                      int16_t startNumber, int32_t amount, int32_t *bufferLength,
                                      uint8_t *buffer)
{
    const std::lock_guard guard(StateLock());
    return Controller().fieldWrite(fieldTypeCode, blockNumber, startNumber, amount, bufferLength,
                                   buffer);
}

int32_t VELMORA6_CALL as_info_ex6(int32_t recordSize, uint8_t *record, int32_t *)
{
    const std::lock_guard guard(StateLock());
    return Controller().controllerInfo(recordSize, record);
}

int32_t VELMORA6_CALL as_zustand_ex6(uint8_t *state)
{
    const std::lock_guard guard(StateLock());
    return Controller().operatingState(state);
}

int32_t VELMORA6_CALL db_buch_ex6(int32_t bufferLength, uint8_t *buffer, int32_t *count)
{
    const std::lock_guard guard(StateLock());
    return Controller().dataBlockDirectory(bufferLength, buffer, count);
}

int32_t VELMORA6_CALL read_diag_buf_ex6(int32_t bufferLength, uint8_t *buffer, int32_t *count)
{
    const std::lock_guard guard(StateLock());
    return Controller().diagnosticBuffer(bufferLength, buffer, count);
}

int32_t VELMORA6_CALL bst_read_diag_ex6(int32_t blockTypeCode, int16_t blockNumber, int32_t *one,
                                        int32_t *bufferLength, uint8_t *buffer, int32_t *)
{
    // The last pointer is ignored here too, while the one before the buffer length is handed on.
    const std::lock_guard guard(StateLock());
    return Controller().blockTime(blockTypeCode, blockNumber, one, bufferLength, buffer);
}

int32_t VELMORA6_CALL bst_read_stat_ex6(int32_t blockTypeCode, int32_t bufferLength,
                                        uint8_t *buffer, int32_t *spare)
{
    const std::lock_guard guard(StateLock());
    return Controller().blockStatistics(blockTypeCode, bufferLength, buffer, spare);
}

int32_t VELMORA6_CALL mb_setbit_ex6(int16_t markerByteNumber, uint8_t bitNumber, uint8_t value)
{
    // No range is checked at this level: bit number 8 fits uint8_t and goes on to the controller,
    // whose result code tells the caller whether it was accepted.
    const std::lock_guard guard(StateLock());
    return Controller().setMarkerBit(markerByteNumber, bitNumber, value);
}

int32_t VELMORA6_CALL mb_bittest_ex6(int16_t markerByteNumber, uint8_t bitNumber, uint8_t *value)
{
    // The bit comes back through the pointer and the return value carries only the result code, so
    // a caller has to look at the code first.
    const std::lock_guard guard(StateLock());
    return Controller().testMarkerBit(markerByteNumber, bitNumber, value);
}
}
