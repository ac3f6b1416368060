#pragma once

#include <QJsonValue>
#include <QString>
#include <QTemporaryFile>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace k4 {
class CommunicationLibrary;
}
class ReplayRun;

// One value that a replay found different: its name (an output, "code", or "result" for a call
// that did not return or complete when recorded), as recorded and as replayed.
struct ValueDifference {
    QString name;
    QJsonValue recorded, replayed;
};

// The differences whole, for the detail pane, by the same line as the marks: in a temporary
// file, not in memory, as a replay into another library may differ at every call.
class ReplayDetails {
public:
    void add(std::int64_t line, const QByteArray &reportLine);
    std::vector<ValueDifference> at(std::int64_t line);

private:
    // Where a line's report lines lie in the file, one after another; by line, as the replay
    // reports them in the order of the trace.
    struct Place {
        std::int64_t line;
        qint64 offset, length;
    };
    QTemporaryFile m_file;
    bool m_opened = false;
    std::vector<Place> m_at;
};

// A trace replayed against the library in use by k4call's replay: what differs, by the line of
// the call in the trace, both values in words.
struct ReplayMarks {
    bool read = false; // false: the trace could not be replayed, `error` says why
    QString error;
    std::int64_t replayed = 0;
    std::map<std::int64_t, QString> differences;
    QString notCompleted; // a replayed call that did not complete, and why: the replay ended there
    std::unique_ptr<ReplayDetails> details = std::make_unique<ReplayDetails>();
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
