#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace k4 {

// The tool's one number parser: an optional minus sign followed by decimal digits, nothing else,
// inside the range of T. Used by the validated number fields and by every press that converts.
template <typename T> std::optional<T> ParseNumber(QStringView text);

extern template std::optional<std::uint8_t> ParseNumber<std::uint8_t>(QStringView);
extern template std::optional<std::int16_t> ParseNumber<std::int16_t>(QStringView);
extern template std::optional<std::int32_t> ParseNumber<std::int32_t>(QStringView);

// Decimal text: digits without leading zeros or blanks, "-" before a negative value.
QString DecimalText(std::int64_t value);

// A count with its noun, singular for one: "1 call", "3 calls".
QString CountText(std::int64_t count, QStringView one, QStringView many);

} // namespace k4
