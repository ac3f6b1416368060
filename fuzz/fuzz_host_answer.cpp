// What the tool reads from the library host, which a library can scribble on: a call of any
// entry point is encoded as the tool sends it, then the input is the host's byte stream, taken
// apart into frames as the host client does and each decoded as the client decodes it. A
// decoded answer never writes past what the call offered, nor into what the library is only
// given; an answer refused writes nothing; each one accepted encodes back to its own bytes.
#include "FuzzInput.h"
#include "FuzzRequire.h"
#include "HostMessages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace k4::host;

constexpr std::uint8_t kUntouched = 0xA5;
// Behind each buffer: a write past the bytes offered changes them.
constexpr std::size_t kBehind = 32;

// One call's arguments, as the tool holds them, each buffer and record with bytes behind the
// offered ones.
struct Call {
    explicit Call(const k4::EntryInfo &entry, FuzzInput &input)
        : held(entry)
    {
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            const k4::ParamInfo &param = entry.params[i];
            if (param.isScalar())
                held.setScalar(i, input.take<std::uint8_t>()); // small, so that answers fit
            else if (param.kind == k4::ParamKind::Text)
                held.setText(i, "K4");
        }
        held.takeOffered();
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            if (!entry.params[i].isBytes())
                continue;
            bytes[i].assign(std::size_t(held.offered(i)) + kBehind, kUntouched);
            held.place(i, bytes[i].data());
        }
    }

    // The memory the answer may write, and the memory it may not.
    std::vector<std::uint8_t> snapshot() const
    {
        std::vector<std::uint8_t> all(kSlots);
        for (std::size_t i = 0; i < k4::kMostParameters; ++i)
            std::memcpy(all.data() + i * kSlot, held.slot(i), kSlot);
        for (const auto &held : bytes)
            all.insert(all.end(), held.begin(), held.end());
        return all;
    }

    // Only outputs changed, each within its width or its bytes offered.
    void requireWithinOutputs(const std::vector<std::uint8_t> &before, const Offered &offered) const
    {
        const std::vector<std::uint8_t> after = snapshot();
        const k4::EntryInfo &entry = held.entry();
        for (std::size_t i = 0; i < k4::kMostParameters; ++i) {
            const bool output =
                i < entry.params.size() && entry.params[i].isScalar() && entry.params[i].isOutput();
            const std::size_t from = output ? entry.params[i].width : 0;
            for (std::size_t b = from; b < kSlot; ++b)
                FUZZ_REQUIRE(after[i * kSlot + b] == before[i * kSlot + b]);
        }
        std::size_t at = kSlots;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const bool output = i < entry.params.size() && entry.params[i].isOutput();
            const std::size_t from = output ? offered[i] : 0;
            for (std::size_t b = from; b < bytes[i].size(); ++b)
                FUZZ_REQUIRE(after[at + b] == before[at + b]);
            at += bytes[i].size();
        }
    }

    // A scalar's slot, written beyond its width by no answer.
    static constexpr std::size_t kSlot = 8;
    static constexpr std::size_t kSlots = kSlot * k4::kMostParameters;

    k4::CallArguments held;
    std::array<std::vector<std::uint8_t>, k4::kMostParameters> bytes;
};

void Returned(Call &call, const Offered &offered, std::span<const std::uint8_t> frame)
{
    const std::vector<std::uint8_t> before = call.snapshot();
    Reader payload(frame.data() + kFrameHeader, frame.size() - kFrameHeader);
    k4::CallResult result;
    // The client takes only an answer that names the call's entry point (and number).
    CallTag tag;
    if (!PeekTag(payload, tag) || tag.entry != std::uint8_t(call.held.entry().entry))
        return;
    if (!DecodeReturned(call.held.entry(), call.held.arguments(), offered, payload, result)) {
        FUZZ_REQUIRE(call.snapshot() == before);
        return;
    }
    call.requireWithinOutputs(before, offered);
    // The held call's bytes offered are those taken before it was sent, as `offered` is.
    std::vector<std::uint8_t> again;
    EncodeReturned(tag.number, call.held, result, again);
    FUZZ_REQUIRE(std::equal(again.begin(), again.end(), frame.begin(), frame.end()));
}

void Overran(const Call &call, std::span<const std::uint8_t> frame)
{
    const std::vector<std::uint8_t> before = call.snapshot();
    Reader payload(frame.data() + kFrameHeader, frame.size() - kFrameHeader);
    Overrun overrun;
    const bool decoded = DecodeOverrun(payload, overrun);
    FUZZ_REQUIRE(call.snapshot() == before);
    if (!decoded)
        return;
    const auto again = OverrunFrame(overrun);
    FUZZ_REQUIRE(std::equal(again.begin(), again.end(), frame.begin(), frame.end()));
}

void Readied(std::span<const std::uint8_t> frame)
{
    Reader payload(frame.data() + kFrameHeader, frame.size() - kFrameHeader);
    Ready ready;
    if (!DecodeReady(payload, ready))
        return;
    std::vector<std::uint8_t> again;
    EncodeReady(ready, again);
    FUZZ_REQUIRE(std::equal(again.begin(), again.end(), frame.begin(), frame.end()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    const k4::EntryInfo &entry = k4::kEntries[input.take<std::uint8_t>() % k4::kEntryCount];
    Call call(entry, input);
    std::vector<std::uint8_t> request;
    Offered offered{};
    EncodeCall(1, entry, call.held.arguments(), request, offered);

    // The host's stream, frame by frame, up to the first that cannot start one or is cut short.
    std::span<const std::uint8_t> stream = input.rest();
    while (stream.size() >= kFrameHeader) {
        Message kind{};
        std::uint32_t length = 0;
        if (!ReadHeader(stream.data(), kind, length))
            break;
        if (stream.size() - kFrameHeader < length)
            break;
        const auto frame = stream.first(kFrameHeader + length);
        stream = stream.subspan(frame.size());
        // An exact-size copy, so that a read past the frame is caught.
        const std::vector<std::uint8_t> held(frame.begin(), frame.end());
        if (kind == Message::Returned)
            Returned(call, offered, held);
        else if (kind == Message::Overrun)
            Overran(call, held);
        else if (kind == Message::Ready)
            Readied(held);
    }
    return 0;
}
