#include "ConnectionRecord.h"

#include <type_traits>

namespace k4 {

// Its bytes are read as the object's own representation, which needs a plain layout.
static_assert(std::is_standard_layout_v<ConnectionRecord>);
static_assert(std::is_trivially_copyable_v<ConnectionRecord>);

std::uint8_t *ConnectionRecord::data()
{
    return reinterpret_cast<std::uint8_t *>(this);
}

const std::uint8_t *ConnectionRecord::data() const
{
    return reinterpret_cast<const std::uint8_t *>(this);
}

} // namespace k4
