/*
 * Renders controller bytes as text, with each buffer read bounded by the span's size, so an index
 * or count past the end is cut short and a negative one gives empty text.
 */
#include "ByteText.h"

#include <QStringDecoder>

#include <algorithm>

QString BufferToText(std::span<const std::uint8_t> buffer, std::int32_t lastIndex)
{
    if (lastIndex < 0)
        return {};
    // The index is inclusive, hence the + 1, added after widening so that the largest int32 cannot
    // overflow.
    const auto length = std::min<std::size_t>(buffer.size(), std::size_t(lastIndex) + 1);
    // A fresh decoder per text: the code page is stateless, so byte k always gives character k.
    QStringDecoder decoder("windows-1252");
    return decoder.decode(QByteArrayView(buffer.data(), qsizetype(length)));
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
    // Tests the whole byte, not the tens digit, so 205 keeps its inner zero.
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
    // Low byte first: 0x34, 0x12 gives 4660. An amount of 3 reads the words at 0 and 2; an
    // unpaired last byte is left out.
    for (std::int64_t i = 0; i <= amount && std::size_t(i) + 1 < buffer.size(); i += 2) {
        const unsigned word = unsigned(buffer[std::size_t(i) + 1]) << 8 | buffer[std::size_t(i)];
        text += u' ';
        text += QString::number(word);
    }
    return text;
}
