#pragma once

#include "EntryPoints.h"

#include <cstdint>
#include <optional>
#include <vector>

// What the dialogs pass for a parameter that the operator does not give on the command line.
std::int64_t DefaultScalar(const k4::EntryInfo &entry, const k4::ParamInfo &param);
// The bytes of a text (without its zero byte), or of a buffer or record before the call.
std::vector<std::uint8_t> DefaultBytes(const k4::ParamInfo &param);
