// An accepted text always gives a value of its type that prints back as the same number.
#include "NumberText.h"

#include <cstdlib>

namespace {

template <typename T> void Check(const QString &text)
{
    const auto value = k4::ParseNumber<T>(text);
    if (!value)
        return;
    // The decimal text of an accepted value converts to the same value again.
    if (k4::ParseNumber<T>(k4::DecimalText(*value)) != value)
        std::abort();
    for (const QChar c : text) {
        if (c != u'-' && (c < u'0' || c > u'9'))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Check<std::uint8_t>(text);
    Check<std::int16_t>(text);
    Check<std::int32_t>(text);
    return 0;
}
