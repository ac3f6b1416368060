#pragma once

namespace k4 {

// Which library a program talks to: the real one, or the simulated controller (--simulator).
enum class LibraryKind { Real, Simulated };

} // namespace k4
