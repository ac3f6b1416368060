#include "ReplayMarks.h"

#include "Replay.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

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
    auto calls = ReadTrace(path, marks.error);
    if (!calls)
        return marks;
    // The replay writes its report to a C stream: a file of its own, read back.
    const QTemporaryDir folder;
    const QString reportPath = folder.filePath(QStringLiteral("replay.jsonl"));
    std::FILE *report =
        folder.isValid() ? std::fopen(QFile::encodeName(reportPath).constData(), "wb") : nullptr;
    if (!report) {
        marks.error = QStringLiteral("no room for the replay's report in %1").arg(QDir::tempPath());
        return marks;
    }
    Replay(library, *calls, {}, true, report);
    std::fclose(report);
    QFile in(reportPath);
    if (!in.open(QIODevice::ReadOnly)) {
        marks.error = QStringLiteral("%1: %2").arg(reportPath, in.errorString());
        return marks;
    }
    while (!in.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(in.readLine()).object();
        if (line.contains(QStringLiteral("replayed"))) {
            marks.replayed = line.value(QStringLiteral("replayed")).toInteger();
            continue;
        }
        QString &text = marks.differences[line.value(QStringLiteral("line")).toInteger()];
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QStringLiteral("%1: recorded %2, now %3")
                    .arg(line.value(QStringLiteral("name")).toString(),
                         ValueText(line.value(QStringLiteral("recorded"))),
                         ValueText(line.value(QStringLiteral("now"))));
    }
    marks.read = true;
    return marks;
}
