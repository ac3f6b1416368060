#include "ReplayMarks.h"

#include "Replay.h"

#include "CommunicationLibrary.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <utility>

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

ReplayMarks ReplayTraceFile(CommunicationLibrary &library, const QString &path)
{
    ReplayMarks marks;
    // Into the library in use, for every run of the trace alike.
    const LibraryStart start = [&library]() -> std::unique_ptr<CommunicationLibrary> {
        return std::make_unique<ForwardingLibrary>(library);
    };
    const auto report = [&marks](const QByteArray &bytes) {
        const QJsonObject line = QJsonDocument::fromJson(bytes).object();
        if (line.contains(QStringLiteral("replayed"))) {
            marks.replayed = line.value(QStringLiteral("replayed")).toInteger();
            return;
        }
        QString &text = marks.differences[line.value(QStringLiteral("line")).toInteger()];
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QStringLiteral("%1: recorded %2, now %3")
                    .arg(line.value(QStringLiteral("name")).toString(),
                         ValueText(line.value(QStringLiteral("recorded"))),
                         ValueText(line.value(QStringLiteral("now"))));
    };
    const ReplayOutcome outcome = Replay(path, start, {}, true, report, marks.error);
    marks.read = outcome != ReplayOutcome::Refused;
    if (outcome == ReplayOutcome::NotCompleted)
        marks.notCompleted = std::exchange(marks.error, {});
    return marks;
}
