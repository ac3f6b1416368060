#include "ReplayMarks.h"

#include "Replay.h"

#include "CommunicationLibrary.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>

namespace {

QString ValueText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toInteger());
    // Bytes as far as a reader takes them in at a glance.
    constexpr qsizetype kShown = 32;
    if (value.isString())
        return value.toString().size() > kShown ? value.toString().left(kShown) + u'…'
                                                : value.toString();
    return QStringLiteral("none");
}

} // namespace

void ReplayDetails::add(std::int64_t line, const QByteArray &reportLine)
{
    if (!m_opened)
        m_opened = m_file.open();
    const qint64 offset = m_file.pos();
    // A difference that cannot be kept is shown by its words in the table only.
    if (!m_opened || m_file.write(reportLine) != reportLine.size())
        return;
    if (!m_at.empty() && m_at.back().line == line &&
        m_at.back().offset + m_at.back().length == offset)
        m_at.back().length += reportLine.size();
    else if (m_at.empty() || m_at.back().line < line)
        m_at.push_back({line, offset, reportLine.size()});
}

std::vector<ValueDifference> ReplayDetails::at(std::int64_t line)
{
    std::vector<ValueDifference> differences;
    const auto found =
        std::lower_bound(m_at.begin(), m_at.end(), line,
                         [](const Place &place, std::int64_t at) { return place.line < at; });
    if (found == m_at.end() || found->line != line || !m_file.flush())
        return differences;
    const qint64 end = m_file.pos();
    if (m_file.seek(found->offset)) {
        for (const QByteArray &report : m_file.read(found->length).split('\n')) {
            const QJsonObject difference = QJsonDocument::fromJson(report).object();
            if (!difference.isEmpty())
                differences.push_back({difference.value(QStringLiteral("name")).toString(),
                                       difference.value(QStringLiteral("recorded")),
                                       difference.value(QStringLiteral("now"))});
        }
    }
    m_file.seek(end);
    return differences;
}

MarkedReplay::MarkedReplay(k4::CommunicationLibrary &library, const QString &path)
{
    // Into the library in use, for every run of the trace alike.
    LibraryStart start = [&library]() -> std::unique_ptr<k4::CommunicationLibrary> {
        return std::make_unique<k4::ForwardingLibrary>(library);
    };
    auto report = [this](const QByteArray &bytes) {
        const QJsonObject line = QJsonDocument::fromJson(bytes).object();
        if (line.contains(QStringLiteral("replayed")))
            return;
        const std::int64_t at = line.value(QStringLiteral("line")).toInteger();
        m_marks.details->add(at, bytes);
        QString &text = m_marks.differences[at];
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QStringLiteral("%1: recorded %2, now %3")
                    .arg(line.value(QStringLiteral("name")).toString(),
                         ValueText(line.value(QStringLiteral("recorded"))),
                         ValueText(line.value(QStringLiteral("now"))));
    };
    m_run = std::make_unique<ReplayRun>(path, std::move(start), QSet<QString>(), true,
                                        std::move(report));
    m_marks.read = true;
}

MarkedReplay::~MarkedReplay() = default;

bool MarkedReplay::step(const std::function<bool()> &goOn)
{
    const bool more = m_run->step(goOn);
    // Copied before the early return, so the marks of an unfinished replay carry the current count
    // too.
    m_marks.replayed = m_run->replayed();
    if (more)
        return true;
    const ReplayOutcome outcome = m_run->outcome();
    m_marks.read = outcome != ReplayOutcome::Refused;
    if (outcome == ReplayOutcome::Refused)
        m_marks.error = m_run->error();
    if (outcome == ReplayOutcome::NotCompleted)
        m_marks.notCompleted = m_run->error();
    return false;
}

bool MarkedReplay::checking() const
{
    return m_run->checking();
}

int MarkedReplay::percent() const
{
    return m_run->percent();
}
