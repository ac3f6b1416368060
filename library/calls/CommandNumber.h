#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

// A number as k4call takes it, on its command line and in its scripts: the dialogs' decimal
// rule (k4::ParseNumber), or "0x" (or "0X") and hexadecimal digits in either case, as every
// message of the tool prints codes; a minus sign may come first. Either way it must lie inside
// `min` to `max`. With `bits` (a signed parameter's width), hexadecimal without a minus sign may
// also give the parameter's bits, up to all of them set, which stand for a negative value in
// two's complement: 0xFFFFFFFF is -1 for 32 bits, as a failure report titles that code. The
// dialogs' own parser stays decimal.
std::optional<std::int64_t> CommandNumber(QStringView text, std::int64_t min, std::int64_t max,
                                          int bits = 0);
