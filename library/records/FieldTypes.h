#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <span>

namespace k4 {

// The memory areas of a field access, chosen by the exact German name in the combo box.

// "Ausgangsbyte", "Datenbyte", "Eingangsbyte", "Merkerbyte", "Timerwort", "Zählerwort".
QStringList FieldTypeNames();

// The character code of the area's letter (97, 100, 101, 109, 116, 122) for the exact
// (case-sensitive) names; 0 for any other text, the empty text included.
std::uint8_t FieldTypeCodeOf(QStringView text);

// What a successful access shows: byte list text of bytes 0 to amount - 1 for the byte kinds,
// word pair text for timers and counters, nothing for any other code; never beyond the buffer.
QString FieldText(std::span<const std::uint8_t> buffer, std::uint8_t fieldTypeCode,
                  std::int32_t amount);

} // namespace k4
