// What the library host reads from the tool: a call. The memory for each buffer and record is
// asked for once, for the bytes the call offers, and an exact-size block is given (so that a
// write past it is caught); a call decoded points every argument at its own memory, holds each
// text with its zero byte, and encodes back to its own bytes: the host takes only a call as the
// tool encodes it.
#include "FuzzRequire.h"
#include "HostMessages.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace k4::host;

struct Placed {
    std::array<std::unique_ptr<std::uint8_t[]>, k4::kMostParameters> blocks;
    std::array<std::int64_t, k4::kMostParameters> sizes{};
    int asked = 0;
};

bool Decode(std::span<const std::uint8_t> bytes, std::uint32_t &number, std::uint32_t &processor,
            HostCall &call, Placed &placed)
{
    Reader payload(bytes.data(), bytes.size());
    placed.sizes.fill(-1);
    return DecodeCall(
        payload, number, call,
        [&](std::size_t index, std::uint32_t count) {
            FUZZ_REQUIRE(index < k4::kMostParameters && placed.sizes[index] < 0);
            ++placed.asked;
            placed.sizes[index] = count;
            placed.blocks[index] = std::make_unique<std::uint8_t[]>(count);
            return placed.blocks[index].get();
        },
        &processor);
}

// Every argument where it belongs.
void RequireHeld(const HostCall &call, const Placed &placed)
{
    const k4::EntryInfo &entry = call.entry();
    int bytes = 0;
    for (std::size_t i = 0; i < entry.params.size(); ++i) {
        const k4::ParamInfo &param = entry.params[i];
        if (param.isScalar()) {
            FUZZ_REQUIRE(call.argument(i) == call.slot(i));
            // Read as wide as the parameter, no more.
            std::uint64_t slot = 0;
            std::memcpy(&slot, call.slot(i), sizeof slot);
            FUZZ_REQUIRE(param.width >= 8 || (slot >> (8 * param.width)) == 0);
        } else if (param.kind == k4::ParamKind::Text) {
            FUZZ_REQUIRE(!call.argument(i) || call.argument(i) == call.text(i).c_str());
        } else {
            ++bytes;
            FUZZ_REQUIRE(call.argument(i) == placed.blocks[i].get());
            FUZZ_REQUIRE(call.offered(i) == placed.sizes[i]);
            // The library is told as many bytes as it is given.
            FUZZ_REQUIRE(call.offered(i) == k4::OfferedBytes(entry, i, call.arguments()));
        }
    }
    FUZZ_REQUIRE(placed.asked == bytes);
}

std::vector<std::uint8_t> Encoded(std::uint32_t number, std::uint32_t processor,
                                  const HostCall &call)
{
    std::vector<std::uint8_t> frame;
    Offered offered{};
    EncodeCall(number, call.entry(), call.arguments(), frame, offered, processor);
    for (std::size_t i = 0; i < call.entry().params.size(); ++i)
        FUZZ_REQUIRE(offered[i] == call.offered(i));
    return {frame.begin() + kFrameHeader, frame.end()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An exact-size copy, so that a read past the payload is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    HostCall call;
    Placed placed;
    std::uint32_t number = 0;
    std::uint32_t processor = 0;
    if (!Decode(bytes, number, processor, call, placed))
        return 0;
    RequireHeld(call, placed);
    FUZZ_REQUIRE(Encoded(number, processor, call) == bytes);
    return 0;
}
