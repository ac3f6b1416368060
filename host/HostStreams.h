// The protocol's two ends, moved off the standard streams so that a library that prints or
// reads does not touch the messages: descriptors above 2 that no program the library starts
// inherits. Plain C++; per platform in HostStreams_unix.cpp and HostStreams_win.cpp.
#pragma once

#include <cstddef>

struct HostStreams {
    int in = -1;
    int out = -1;
};

// Moves the tool's pipe off standard input and output: standard input reads nothing, standard
// output goes where standard error goes.
HostStreams TakeStandardStreams();

// One read or write, retried when a signal interrupts it (a library may install a handler
// without SA_RESTART): > 0 bytes moved, 0 at the end of the input, < 0 an error in errno.
int ReadSome(int file, void *to, std::size_t count);
// Safe in a fault handler.
int WriteSome(int file, const void *from, std::size_t count);
