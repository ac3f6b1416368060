#pragma once

#include <cstdio>
#include <cstdlib>

// What must hold for every input; when it does not, the fuzzer stops with the condition named.
#define FUZZ_REQUIRE(condition)                                                                    \
    ((condition)                                                                                   \
         ? void()                                                                                  \
         : (std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition),     \
            std::abort()))
