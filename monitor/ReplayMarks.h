#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace k4 {
class CommunicationLibrary;
}
class ReplayRun;

// A trace replayed against the library in use by k4call's replay: what differs, by the line of
// the call in the trace, both values in words.
struct ReplayMarks {
    bool read = false; // false: the trace could not be replayed, `error` says why
    QString error;
    std::int64_t replayed = 0;
    std::map<std::int64_t, QString> differences;
    QString notCompleted; // a replayed call that did not complete, and why: the replay ended there
};

// That replay made in steps from the window's event loop (the library is called on the thread
// that calls step()): the marks grow with each call that differs.
class MarkedReplay {
public:
    MarkedReplay(k4::CommunicationLibrary &library, const QString &path);
    ~MarkedReplay();
    MarkedReplay(const MarkedReplay &) = delete;
    MarkedReplay &operator=(const MarkedReplay &) = delete;

    // Replays until the replay ends or `goOn` says no; true while there is more to do.
    bool step(const std::function<bool()> &goOn);
    bool checking() const;
    int percent() const;
    // So far; whole once step() returned false.
    const ReplayMarks &marks() const { return m_marks; }
    ReplayMarks takeMarks() { return std::move(m_marks); }

private:
    ReplayMarks m_marks;
    std::unique_ptr<ReplayRun> m_run;
};
