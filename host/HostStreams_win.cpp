#include "HostStreams.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// A handle that no process the library starts inherits, even one it starts inheriting all.
void KeepFromChildren(int file)
{
    SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(file)), HANDLE_FLAG_INHERIT, 0);
}

} // namespace

HostStreams TakeStandardStreams()
{
    HostStreams streams;
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    streams.in = _dup(_fileno(stdin));
    streams.out = _dup(_fileno(stdout));
    KeepFromChildren(streams.in);
    KeepFromChildren(streams.out);
    const int nothing = _open("NUL", _O_RDONLY | _O_BINARY);
    _dup2(nothing, _fileno(stdin));
    _dup2(_fileno(stderr), _fileno(stdout));
    SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin))));
    SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
    return streams;
}

// No signal interrupts a read or a write on Windows.
int ReadSome(int file, void *to, std::size_t count)
{
    return _read(file, to, unsigned(count));
}

int WriteSome(int file, const void *from, std::size_t count)
{
    return _write(file, from, unsigned(count));
}
