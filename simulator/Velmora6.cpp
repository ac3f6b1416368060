// First stand-in: every entry point answers "no connection"; the error texts are real.
#include "velmora6.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kNoConnection = 28720;

} // namespace

extern "C" {

int32_t VELMORA6_CALL GetErrorMessage_ex6(int32_t code, int32_t bufferLength, uint8_t *buffer)
{
    if (!buffer || bufferLength <= 0)
        return 1;
    const char *text = code == 0 ? "kein Fehler / no error"
                       : code == kNoConnection ? "keine Verbindung / no connection"
                                               : "unbekannter Fehler / unknown error";
    std::snprintf(reinterpret_cast<char *>(buffer), std::size_t(bufferLength), "%s", text);
    return 0;
}

int32_t VELMORA6_CALL LoadConnection_ex6(int16_t, const char *, int16_t, uint8_t *) { return kNoConnection; }
int32_t VELMORA6_CALL UnloadConnection_ex6(int16_t) { return kNoConnection; }
int32_t VELMORA6_CALL db_read_ex6(int16_t, uint8_t, int16_t, int32_t *, int32_t *, uint8_t *, int32_t *) { return kNoConnection; }
int32_t VELMORA6_CALL db_write_ex6(int16_t, uint8_t, int16_t, int32_t *, int32_t *, uint8_t *) { return kNoConnection; }
int32_t VELMORA6_CALL field_read_ex6(uint8_t, int16_t, int16_t, int32_t, int32_t *, uint8_t *, int32_t *) { return kNoConnection; }
int32_t VELMORA6_CALL field_write_ex6(uint8_t, int16_t, int16_t, int32_t, int32_t *, uint8_t *) { return kNoConnection; }
int32_t VELMORA6_CALL as_info_ex6(int32_t, uint8_t *, int32_t *) { return kNoConnection; }
int32_t VELMORA6_CALL as_zustand_ex6(uint8_t *) { return kNoConnection; }
int32_t VELMORA6_CALL db_buch_ex6(int32_t, uint8_t *, int32_t *) { return kNoConnection; }
int32_t VELMORA6_CALL read_diag_buf_ex6(int32_t, uint8_t *, int32_t *) { return kNoConnection; }
int32_t VELMORA6_CALL bst_read_diag_ex6(int32_t, int16_t, int32_t *, int32_t *, uint8_t *, int32_t *) { return kNoConnection; }
int32_t VELMORA6_CALL bst_read_stat_ex6(int32_t, int32_t, uint8_t *, int32_t *) { return kNoConnection; }
int32_t VELMORA6_CALL mb_setbit_ex6(int16_t, uint8_t, uint8_t) { return kNoConnection; }
int32_t VELMORA6_CALL mb_bittest_ex6(int16_t, uint8_t, uint8_t *) { return kNoConnection; }
}
