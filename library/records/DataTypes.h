#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

namespace k4 {

// The data types of a data block access, chosen by the exact text of the combo box.

// "BYTE", "WORD", "DWORD", in the order of the combo box's list.
QStringList DataTypeNames();

// 2, 4 or 6 for the exact (case-sensitive) names; nothing for any other text.
std::optional<std::uint8_t> DataTypeCodeOf(QStringView text);

// Bytes per element: 1, 2 or 4 for the codes 2, 4 and 6; 0 for any other code.
int ElementSize(std::uint8_t dataTypeCode);

// Byte list text of the bytes of amount elements of the type, as far as the buffer reaches.
QString DataBlockText(std::span<const std::uint8_t> buffer, std::uint8_t dataTypeCode,
                      std::int32_t amount);

} // namespace k4
