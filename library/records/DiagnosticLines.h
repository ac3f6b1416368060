#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <span>

namespace k4 {

// One entry of the controller's diagnostic buffer: event ID (high byte first), 10 bytes of event
// information, 8 bytes of time stamp.
inline constexpr std::size_t kDiagnosticEntrySize = 20;

// The 98-character line of one entry: "EventID: 0x" and the ID in hexadecimal padded to 5,
// "   EventInfo: " and the information bytes padded to 39, "   Timestamp: " and the time stamp
// bytes padded or cut to 15.
QString DiagnosticLine(std::span<const std::uint8_t, kDiagnosticEntrySize> entry);

// The lines of the entries from offset 0 while the offset is below the count that the library
// reported and the entry lies wholly inside the buffer. A partial last entry is read with the
// buffer's own (zero) bytes after it.
QStringList DiagnosticLines(std::span<const std::uint8_t> buffer, std::int32_t count);

} // namespace k4
