// A library host of another build: its Ready message names the protocol and description that
// K4_OTHER_BUILD chooses ("1": the first protocol, which named none; "protocol": the next
// protocol; "description": another description), laid out as this build's would be, and then
// it waits for its input to close.
#include "HostMessages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main()
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const char *chosen = std::getenv("K4_OTHER_BUILD");
    const std::string which = chosen ? chosen : "";
    k4::host::Ready ready{true, "/nowhere/libVelmora6.so", {}};
    if (which == "protocol")
        ready.build.protocol += 1;
    else if (which == "description")
        ready.build.description ^= 0x5C;
    std::vector<std::uint8_t> frame;
    k4::host::EncodeReady(ready, frame);
    if (which == "1") {
        // The first protocol's Ready: the same message without the mark and the build.
        frame.erase(frame.begin() + k4::host::kFrameHeader,
                    frame.begin() + k4::host::kFrameHeader + 16);
        const auto length = std::uint32_t(frame.size() - k4::host::kFrameHeader);
        std::memcpy(frame.data(), &length, 4);
    }
    std::fwrite(frame.data(), 1, frame.size(), stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
