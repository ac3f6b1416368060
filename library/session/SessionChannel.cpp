// What every platform's channel shares: frames taken off what has come, and the short look.
#include "SessionPlace.h"

#include <chrono>

namespace k4::session {

bool Channel::take(Frame &frame)
{
    return TakeFrame(m_in, frame, m_broken);
}

bool Channel::look(std::int64_t ns)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns);
    while (!WholeFrame(m_in)) {
        if (!fill() || std::chrono::steady_clock::now() >= until)
            return WholeFrame(m_in);
    }
    return true;
}

} // namespace k4::session
