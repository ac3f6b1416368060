#include "ByteText.h"

#include <algorithm>
#include <array>

namespace k4 {

namespace {
// Windows-1252 differs from Latin-1 only in bytes 0x80 to 0x9F. Decoded by this table rather
// than by a Qt codec, which exists only where Qt was built with ICU (not on Windows). The five
// bytes the code page leaves unassigned keep their own code, as Windows itself maps them.
constexpr std::array<char16_t, 32> windows1252From0x80{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};
} // namespace

QString BufferToText(std::span<const std::uint8_t> buffer, std::int32_t lastIndex)
{
    if (lastIndex < 0)
        return {};
    const auto length = std::min<std::size_t>(buffer.size(), std::size_t(lastIndex) + 1);
    // The code page is stateless and one byte gives one character, so byte k is character k.
    QString text(qsizetype(length), Qt::Uninitialized);
    QChar *out = text.data();
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = buffer[i];
        out[i] = (byte & 0xE0) == 0x80 ? QChar(windows1252From0x80[byte - 0x80]) : QChar(byte);
    }
    return text;
}

QString TextBeforeFirstZero(const QString &text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

void AppendDecimal(QString &text, std::uint8_t byte)
{
    if (byte >= 100)
        text += QChar(u'0' + byte / 100);
    if (byte >= 10)
        text += QChar(u'0' + byte / 10 % 10);
    text += QChar(u'0' + byte % 10);
}

QString ByteListText(std::span<const std::uint8_t> bytes, std::int64_t count)
{
    const auto shown = std::size_t(std::clamp<std::int64_t>(count, 0, std::int64_t(bytes.size())));
    QString text;
    text.reserve(qsizetype(shown) * 4);
    for (std::size_t i = 0; i < shown; ++i) {
        text += u' ';
        AppendDecimal(text, bytes[i]);
    }
    return text;
}

QString WordPairText(std::span<const std::uint8_t> buffer, std::int32_t amount)
{
    QString text;
    for (std::int64_t i = 0; i <= amount && std::size_t(i) + 1 < buffer.size(); i += 2) {
        const unsigned word = unsigned(buffer[std::size_t(i) + 1]) << 8 | buffer[std::size_t(i)];
        text += u' ';
        text += QString::number(word);
    }
    return text;
}

} // namespace k4
