#pragma once

#include "CallCause.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace k4 {

// What happens to the library's process apart from the calls, told to whoever subscribed: the
// front end (a box in K4 Test, a line on standard error in k4call) and the call trace. The
// library host's client tells it; it outlives the client.
class LibraryEvents {
public:
    struct HostStarted {
        qint64 processId = 0;
        QString file;       // the library file the host loaded
        bool again = false; // a new host after one had ended
    };
    struct HostEnded {
        QString how;              // as the box says it: "segmentation fault", "exit status 3", ...
        QString text;             // the whole message for the operator
        bool outsideCall = false; // no call was waiting: nobody else tells it
        CallCause cause{};        // why, as fields
        // It ended before this program's run began (a session's library, while another k4call
        // held it or none did): told, but no fault of this run's calls.
        bool beforeRun = false;
    };

    void onHostStarted(std::function<void(const HostStarted &)> subscriber)
    {
        m_started.push_back(std::move(subscriber));
    }
    void onHostEnded(std::function<void(const HostEnded &)> subscriber)
    {
        m_ended.push_back(std::move(subscriber));
    }

    void hostStarted(const HostStarted &event) const
    {
        for (const auto &subscriber : m_started)
            subscriber(event);
    }
    void hostEnded(const HostEnded &event) const
    {
        for (const auto &subscriber : m_ended)
            subscriber(event);
    }

private:
    std::vector<std::function<void(const HostStarted &)>> m_started;
    std::vector<std::function<void(const HostEnded &)>> m_ended;
};

} // namespace k4
