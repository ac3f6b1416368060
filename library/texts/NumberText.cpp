#include "NumberText.h"

#include <limits>

namespace k4 {

namespace {

std::optional<std::int64_t> ParseInRange(QStringView text, std::int64_t min, std::int64_t max)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (const QChar c : digits) {
        // QChar::isDigit would let other scripts' digits through.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > max + 1) // beyond every range we serve; stops the overflow of long texts
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

template <typename T> std::optional<T> ParseNumber(QStringView text)
{
    const auto value =
        ParseInRange(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (!value)
        return std::nullopt;
    return static_cast<T>(*value);
}

template std::optional<std::uint8_t> ParseNumber<std::uint8_t>(QStringView);
template std::optional<std::int16_t> ParseNumber<std::int16_t>(QStringView);
template std::optional<std::int32_t> ParseNumber<std::int32_t>(QStringView);

QString DecimalText(std::int64_t value)
{
    return QString::number(value);
}

QString CountText(std::int64_t count, QStringView one, QStringView many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

} // namespace k4
