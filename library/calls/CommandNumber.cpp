#include "CommandNumber.h"

#include "NumberText.h"

#include <algorithm>

namespace {

// The value of hexadecimal digits; nothing for another character, none at all, or a value
// beyond `most`.
std::optional<std::int64_t> HexValue(QStringView digits, std::int64_t most)
{
    if (digits.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        int digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + digit;
        if (value > most) // also ends the overflow of a long text
            return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::int64_t> CommandNumber(QStringView text, std::int64_t min, std::int64_t max,
                                          int bits)
{
    const bool negative = text.startsWith(u'-');
    const QStringView unsignedText = negative ? text.mid(1) : text;
    std::optional<std::int64_t> value;
    if (unsignedText.startsWith(u"0x") || unsignedText.startsWith(u"0X")) {
        const std::int64_t pattern = bits > 0 ? (std::int64_t(1) << bits) - 1 : 0;
        const std::int64_t most = std::max(negative ? -min : max, negative ? 0 : pattern);
        value = HexValue(unsignedText.mid(2), most);
        if (value && negative)
            value = -*value;
        else if (value && *value > max && bits > 0)
            value = *value - (std::int64_t(1) << bits);
    } else if (const auto decimal = k4::ParseNumber<std::int32_t>(text)) {
        value = *decimal;
    }
    if (!value || *value < min || *value > max)
        return std::nullopt;
    return value;
}
