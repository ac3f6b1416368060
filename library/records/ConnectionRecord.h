#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace k4 {

// The 9 bytes that LoadConnection_ex6 reads: where the controller is and how to reach it.
struct ConnectionRecord {
    // Byte 0 is the station address; bytes 1 to 5 are always sent as 0.
    std::array<std::uint8_t, 6> stationAddress{};
    std::uint8_t addressKind = 0;
    std::uint8_t slotNumber = 0;
    std::uint8_t rackNumber = 0;

    // The library takes the record by the address of its first byte.
    std::uint8_t *data();
    const std::uint8_t *data() const;
};

// The communication access point through which every connection is opened.
inline constexpr const char *kAccessPointName = "K4ONLINE";

// The length told to the library with the record.
inline constexpr std::int16_t kConnectionRecordLength = 9;

static_assert(sizeof(ConnectionRecord) == kConnectionRecordLength);
static_assert(offsetof(ConnectionRecord, addressKind) == 6);
static_assert(offsetof(ConnectionRecord, slotNumber) == 7);
static_assert(offsetof(ConnectionRecord, rackNumber) == 8);

} // namespace k4
