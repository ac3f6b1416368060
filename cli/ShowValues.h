#pragma once

#include "Repeat.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class CallFrame;
class QDateTime;
namespace k4 {
class CallResult;
class CommunicationLibrary;
} // namespace k4

// Prints the calls of a repetition as --show asks, each line begun with the call's local time
// and flushed by `output`; the failure texts are looked up once per code.
class ShownValues {
public:
    ShownValues(Show show, k4::CommunicationLibrary &library,
                std::function<void(const QByteArray &)> output);

    void add(const CallFrame &frame, const k4::CallResult &result, const QDateTime &started);
    // False when a lookup of a failure's text did not complete.
    bool lookupsCompleted() const { return m_lookupsCompleted; }

private:
    QString errorText(std::int32_t code);

    Show m_show;
    k4::CommunicationLibrary &m_library;
    std::function<void(const QByteArray &)> m_output;
    std::map<std::int32_t, QString> m_texts;
    QString m_previous;
    bool m_first = true;
    bool m_lookupsCompleted = true;
};
