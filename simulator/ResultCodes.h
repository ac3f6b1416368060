// The result codes of the simulated controller and their texts.
#pragma once

#include <cstdint>

namespace velmora {

enum ResultCode : std::int32_t {
    Ok = 0,
    NoConnection = 28720,         // 0x7030: no connection open, or the number is not open
    BadConnectionNumber = 28721,  // 0x7031
    ConnectionInUse = 28722,      // 0x7032: open with another address
    UnknownAccessPoint = 28723,   // 0x7033
    BadRecordLength = 28724,      // 0x7034
    BadAddressKind = 28725,       // 0x7035
    NullPointer = 28736,          // 0x7040
    BadBufferLength = 28737,      // 0x7041
    BufferTooSmall = 28738,       // 0x7042
    BadRecordSize = 28739,        // 0x7043
    BadParameter = 28740,         // 0x7044
    BadDataType = 28752,          // 0x7050
    BadFieldType = 28753,         // 0x7051
    StartOutOfRange = 28754,      // 0x7052
    BadAmount = 28755,            // 0x7053
    NoDataBlock = 28756,          // 0x7054
    BadBlockType = 28768,         // 0x7060
    NoBlock = 28769,              // 0x7061
    BlockChanged = 28774,         // 0x7066: success, the block was changed since the start
    MarkerOutOfRange = 28784,     // 0x7070
    BadBitNumber = 28785,         // 0x7071
    BadBitValue = 28786,          // 0x7072
    FirmwareNotAvailable = 28801, // 0x7081: success, order number only
    UnknownCode = 28927,          // 0x70FF: GetErrorMessage_ex6 knew no text for the code
};

// The German and English text of a code, in UTF-8; null for a code that has none.
const char *ResultText(std::int32_t code);

// Writes the code's text in Windows-1252, zero-terminated and cut to the bytes offered.
std::int32_t WriteResultText(std::int32_t code, std::int32_t bufferLength, std::uint8_t *buffer);

} // namespace velmora
