// The names under which a DLL may export an entry point. A 32-bit Windows DLL exports its
// __stdcall functions by their plain names only when its maker asked for that (a module
// definition, --kill-at); otherwise the compiler's decoration stays: `_name@N` as MSVC makes it,
// `name@N` as MinGW makes it, N the bytes that the arguments take on the stack. Other targets
// decorate nothing. Plain C++, no Qt.
#pragma once

#include "EntryPoints.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace k4 {

// Whether this build's binding also looks for the decorated names: 32-bit Windows only.
#if defined(_WIN32) && !defined(_WIN64)
inline constexpr bool kStdcallDecorations = true;
#else
inline constexpr bool kStdcallDecorations = false;
#endif

// The bytes that the entry's arguments take on a 32-bit stack: each parameter rounded up to
// 4 bytes, a pointer 4; the N of its decorated names.
constexpr std::uint32_t StackBytes(const EntryInfo &entry)
{
    constexpr std::uint32_t kSlot = 4;
    std::uint32_t bytes = 0;
    for (const ParamInfo &param : entry.params) {
        const std::uint32_t passed = param.kind == ParamKind::Value ? param.width : kSlot;
        bytes += (passed + kSlot - 1) / kSlot * kSlot;
    }
    return bytes;
}

// The names to look for, in order: the plain name, then (with `decorated`) `_name@N` and
// `name@N`.
std::vector<std::string> ExportNames(const EntryInfo &entry, bool decorated);
// The names that this build's binding looks for.
inline std::vector<std::string> ExportNames(const EntryInfo &entry)
{
    return ExportNames(entry, kStdcallDecorations);
}

// Per entry point (in the description's order), the name under which the loaded library
// exports it; empty where the library lacks it.
using FoundExports = std::array<std::string, kEntryCount>;

} // namespace k4
