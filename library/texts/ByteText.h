#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace k4 {

// Texts made from bytes that the library handed back. Each routine reads only inside the span
// it is given, whatever count the library reported.

// Bytes 0 to lastIndex taken as characters of the library's 8-bit code page (Windows-1252);
// zero bytes stay in the text as characters of code 0. Stops at the end of the span.
QString BufferToText(std::span<const std::uint8_t> buffer, std::int32_t lastIndex);

// The text up to, not including, its first character of code 0: what a box shows of it.
QString TextBeforeFirstZero(const QString &text);

// Appends the decimal text of one byte, without making a text of its own: the lists of
// thousands of numbers are built from it.
void AppendDecimal(QString &text, std::uint8_t byte);

// Byte list text: a blank and the decimal value of each of bytes 0 to count - 1.
QString ByteListText(std::span<const std::uint8_t> bytes, std::int64_t count);

// Word pair text: for each even index i from 0 while i <= amount, a blank and the decimal value
// of the word whose high byte is byte i + 1 and whose low byte is byte i (0 to 65535). Only whole
// pairs inside the span.
QString WordPairText(std::span<const std::uint8_t> buffer, std::int32_t amount);

} // namespace k4
