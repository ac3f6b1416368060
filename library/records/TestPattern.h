#pragma once

#include "OfferedBuffer.h"

// What the write dialogs write: byte i holds i for i = 0 to 255, every further byte 0.
DataBuffer TestPattern();
