// The communication library's C entry points, shared by the run-time binding and the
// simulated controller so that both agree on every width and on the calling convention.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
// On 32-bit x86 the called function clears the stack under this convention, so a function pointer
// typed without it would leave the stack wrong after the call.
#define VELMORA6_CALL __stdcall
#if defined(VELMORA6_BUILDING)
// The build that defines the functions has to set VELMORA6_BUILDING before this header is
// included; other users import them.
#define VELMORA6_API __declspec(dllexport)
#else
#define VELMORA6_API __declspec(dllimport)
#endif
#else
#define VELMORA6_CALL
// Keeps the functions exported even when the library is built with hidden visibility as the
// default.
#define VELMORA6_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// C linkage leaves the parameter types out of the exported name, so a width changed on one side
// only still links and then passes wrong values.
VELMORA6_API int32_t VELMORA6_CALL LoadConnection_ex6(int16_t connectionNumber,
                                                      const char *accessPointName,
                                                      int16_t recordLength, uint8_t *record);
VELMORA6_API int32_t VELMORA6_CALL UnloadConnection_ex6(int16_t connectionNumber);
VELMORA6_API int32_t VELMORA6_CALL GetErrorMessage_ex6(int32_t code, int32_t bufferLength,
                                                       uint8_t *buffer);
// The amount and the buffer length go by pointer, so the callee can change both; the caller needs
// variables for them, not constants.
VELMORA6_API int32_t VELMORA6_CALL db_read_ex6(int16_t blockNumber, uint8_t dataTypeCode,
                                               int16_t startNumber, int32_t *amount,
                                               int32_t *bufferLength, uint8_t *buffer,
                                               int32_t *spare);
VELMORA6_API int32_t VELMORA6_CALL db_write_ex6(int16_t blockNumber, uint8_t dataTypeCode,
                                                int16_t startNumber, int32_t *amount,
                                                int32_t *bufferLength, uint8_t *buffer);
// Here the amount goes by value, unlike in db_read_ex6, and the type code comes before the block
// number. Both are integers, so swapped arguments would convert without an error.
VELMORA6_API int32_t VELMORA6_CALL field_read_ex6(uint8_t fieldTypeCode, int16_t blockNumber,
                                                  int16_t startNumber, int32_t amount,
                                                  int32_t *bufferLength, uint8_t *buffer,
                                                  int32_t *spare);
VELMORA6_API int32_t VELMORA6_CALL field_write_ex6(uint8_t fieldTypeCode, int16_t blockNumber,
                                                   int16_t startNumber, int32_t amount,
                                                   int32_t *bufferLength, uint8_t *buffer);
VELMORA6_API int32_t VELMORA6_CALL as_info_ex6(int32_t recordSize, uint8_t *record, int32_t *spare);
// No length is passed, so the callee cannot check the room behind the pointer.
VELMORA6_API int32_t VELMORA6_CALL as_zustand_ex6(uint8_t *state);
VELMORA6_API int32_t VELMORA6_CALL db_buch_ex6(int32_t bufferLength, uint8_t *buffer,
                                               int32_t *count);
VELMORA6_API int32_t VELMORA6_CALL read_diag_buf_ex6(int32_t bufferLength, uint8_t *buffer,
                                                     int32_t *count);
// The block type is 32 bits wide here, while the type codes of the db and field functions are 8.
VELMORA6_API int32_t VELMORA6_CALL bst_read_diag_ex6(int32_t blockTypeCode, int16_t blockNumber,
                                                     int32_t *one, int32_t *bufferLength,
                                                     uint8_t *buffer, int32_t *spare);
VELMORA6_API int32_t VELMORA6_CALL bst_read_stat_ex6(int32_t blockTypeCode, int32_t bufferLength,
                                                     uint8_t *buffer, int32_t *spare);
VELMORA6_API int32_t VELMORA6_CALL mb_setbit_ex6(int16_t markerByteNumber, uint8_t bitNumber,
                                                 uint8_t value);
// The value comes back through the pointer, as the return value is a separate int32_t;
// mb_setbit_ex6 takes it directly.
VELMORA6_API int32_t VELMORA6_CALL mb_bittest_ex6(int16_t markerByteNumber, uint8_t bitNumber,
                                                  uint8_t *value);

#ifdef __cplusplus
}
#endif
