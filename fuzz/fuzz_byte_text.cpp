// Whatever count the library reports, the texts are made from the buffer's bytes only.
#include "ByteText.h"
#include "FuzzInput.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    const auto count = input.take<std::int32_t>();
    // An exact-size heap copy, so that any read past its end is caught.
    const std::vector<std::uint8_t> buffer(input.rest().begin(), input.rest().end());

    const QString list = k4::ByteListText(buffer, count);
    if (list.count(u' ') > qsizetype(buffer.size()))
        std::abort();
    const QString pairs = k4::WordPairText(buffer, count);
    if (pairs.count(u' ') > qsizetype(buffer.size() / 2 + 1))
        std::abort();
    const QString text = k4::BufferToText(buffer, count);
    if (text.size() > qsizetype(buffer.size()))
        std::abort();
    (void)k4::TextBeforeFirstZero(text);
    return 0;
}
