/*
 * Fills the first 256 bytes of a zeroed buffer with their index.
 */
#include "TestPattern.h"

namespace k4 {

DataBuffer TestPattern()
{
    DataBuffer buffer{};
    for (std::size_t i = 0; i < 256; ++i)
        buffer[i] = std::uint8_t(i);
    return buffer;
}

} // namespace k4
