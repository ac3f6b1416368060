/*
 * Turns the reported part of a directory buffer into decimal block numbers.
 */
#include "DirectoryLines.h"

#include "NumberText.h"

#include <algorithm>

namespace k4 {

QStringList DirectoryLines(std::span<const std::uint8_t> offered, std::int32_t count)
{
    const auto filled =
        std::size_t(std::clamp<std::int64_t>(count, 0, std::int64_t(offered.size())));
    QStringList lines;
    lines.reserve(qsizetype(filled / 2));
    // With 5 bytes filled, i takes 0 and 2 only; the bytes 44 and 1 give 44 + 256 = 300.
    for (std::size_t i = 0; i + 2 <= filled; i += 2)
        lines.append(DecimalText(offered[i] + 256 * offered[i + 1]));
    return lines;
}

} // namespace k4
