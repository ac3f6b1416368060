#pragma once

#include "OfferedBuffer.h"

namespace k4 {

// What the write dialogs write: byte i holds i for i = 0 to 255, every further byte 0.
DataBuffer TestPattern();

} // namespace k4
