// The pages under GuardedBytes, as each system maps and protects them: per platform in
// GuardedBytes_unix.cpp and GuardedBytes_win.cpp. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k4::pages {

std::size_t PageSize();
// Memory with trapping pages at both ends; null when the system gives none.
std::uint8_t *MapGuarded(std::size_t mapped, std::size_t guardBytes);
// Opens or closes the pages between the trapping ones.
void Protect(std::uint8_t *from, std::size_t count, bool open);
void Unmap(std::uint8_t *base, std::size_t mapped);

} // namespace k4::pages
