#pragma once

#include <QString>

#include <cstdint>
#include <map>

class CommunicationLibrary;

// A trace replayed against the library in use by k4call's replay: what differs, by the line of
// the call in the trace, both values in words.
struct ReplayMarks {
    bool read = false; // false: the trace could not be replayed, `error` says why
    QString error;
    std::int64_t replayed = 0;
    std::map<std::int64_t, QString> differences;
    QString notCompleted; // a replayed call that did not complete, and why: the replay ended there
};

ReplayMarks ReplayTraceFile(CommunicationLibrary &library, const QString &path);
