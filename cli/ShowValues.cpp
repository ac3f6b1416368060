#include "ShowValues.h"

#include "CallResultLines.h"

#include "CallFrame.h"
#include "CommunicationLibrary.h"
#include "ResultReporting.h"

#include <QDateTime>

#include <utility>

ShownValues::ShownValues(Show show, k4::CommunicationLibrary &library,
                         std::function<void(const QByteArray &)> output)
    : m_show(show)
    , m_library(library)
    , m_output(std::move(output))
{
}

void ShownValues::add(const CallFrame &frame, const k4::CallResult &result,
                      const QDateTime &started)
{
    const bool failed = result.returned() && !frame.entry().succeeded(result.code());
    const QString line = ValuesLine(frame, result, failed ? errorText(result.code()) : QString());
    const bool changed = m_first || line != m_previous;
    m_first = false;
    m_previous = line;
    if (m_show == Show::Values || (m_show == Show::Changes && changed))
        m_output((started.toString(QStringLiteral("HH:mm:ss.zzz ")) + line + u'\n').toUtf8());
}

QString ShownValues::errorText(std::int32_t code)
{
    if (const auto known = m_texts.find(code); known != m_texts.end())
        return known->second;
    const k4::ErrorTextLookup lookup = k4::LookUpErrorText(m_library, code);
    // One that did not complete is made again at the code's next failure.
    if (!lookup.lookup.returned()) {
        if (lookup.lookup.state() == k4::CallResult::State::NotCompleted)
            m_lookupsCompleted = false;
        return ShownErrorText(lookup);
    }
    return m_texts.emplace(code, ShownErrorText(lookup)).first->second;
}
