/*
 * Moves scalars between raw memory and signed 64-bit numbers by their described width and sign,
 * and reads from them how many bytes a call offers. The functions keep no state. A compile-time
 * check also holds the names CMake read to the entry table, order included.
 */
#include "EntryPoints.h"

#include <cstring>

namespace k4 {

namespace {

// The names that CMake read from the description for the linkers' export lists.
constexpr std::string_view kExportedNames[] = {
#include "K4EntryPointNames.inc"
};

constexpr bool ExportedNamesAgree()
{
    // Compared first, so that the loop indexes both arrays within bounds.
    if (std::size(kExportedNames) != kEntryCount)
        return false;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        if (kExportedNames[i] != kEntries[i].name)
            return false;
    }
    return true;
}
static_assert(ExportedNamesAgree(), "cmake/K4EntryPoints.cmake reads other entry points from "
                                    "EntryPoints.def than the compiler: keep each K4_ENTRY( at "
                                    "the start of its line");

} // namespace

std::int64_t ReadScalar(const ParamInfo &param, const void *address)
{
    // memcpy asks no alignment of the address. The signed cast extends the sign: a byte 0xFF reads
    // as -1 when signed, as 255 when not.
    switch (param.width) {
    case 1: {
        std::uint8_t value;
        std::memcpy(&value, address, 1);
        return param.isSigned ? std::int64_t(std::int8_t(value)) : std::int64_t(value);
    }
    case 2: {
        std::uint16_t value;
        std::memcpy(&value, address, 2);
        return param.isSigned ? std::int64_t(std::int16_t(value)) : std::int64_t(value);
    }
    // Width 4, since ScalarsFit lets only 1, 2 and 4 through.
    default: {
        std::uint32_t value;
        std::memcpy(&value, address, 4);
        return param.isSigned ? std::int64_t(std::int32_t(value)) : std::int64_t(value);
    }
    }
}

void WriteScalar(const ParamInfo &param, void *address, std::int64_t value)
{
    // Two's complement truncation to the width, as a cast to the parameter's type would do.
    const auto bits = std::uint64_t(value);
    switch (param.width) {
    case 1: {
        const auto narrow = std::uint8_t(bits);
        std::memcpy(address, &narrow, 1);
        break;
    }
    case 2: {
        const auto narrow = std::uint16_t(bits);
        std::memcpy(address, &narrow, 2);
        break;
    }
    default: {
        const auto narrow = std::uint32_t(bits);
        std::memcpy(address, &narrow, 4);
        break;
    }
    }
}

bool FitsScalar(const ParamInfo &param, std::int64_t value)
{
    // The bounds are computed in 64 bits, so those of a 4-byte type do not overflow. Width 2 takes
    // -32768 to 32767 signed, 0 to 65535 unsigned.
    const int bits = param.width * 8;
    if (param.isSigned)
        return value >= -(std::int64_t(1) << (bits - 1)) && value < (std::int64_t(1) << (bits - 1));
    return value >= 0 && value < (std::int64_t(1) << bits);
}

std::int64_t OfferedBytes(const EntryInfo &entry, std::size_t index, Arguments arguments)
{
    // `index` must be a buffer or record: other parameters have an empty length name, for which
    // indexOf gives -1.
    const int length = entry.indexOf(entry.params[index].length);
    const std::int64_t offered =
        ReadScalar(entry.params[std::size_t(length)], arguments[std::size_t(length)]);
    return offered > 0 ? offered : 0;
}

OfferedSizes OfferedBytesOf(const EntryInfo &entry, Arguments arguments)
{
    OfferedSizes offered{};
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        if (entry.params[i].isBytes())
            offered[i] = OfferedBytes(entry, i, arguments);
    }
    return offered;
}

} // namespace k4
