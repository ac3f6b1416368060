/*
 * Opens a trace file or standard input, feeds it through TraceStatistics and returns the result as
 * text or JSON lines.
 */
#include "StatisticsReport.h"

#include "TraceStatistics.h"

#include <QFile>
#include <QJsonDocument>

std::optional<QByteArray> TraceStatisticsReport(const QString &path, bool json, QString &error)
{
    QFile file;
    const bool opened = path == QStringLiteral("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    k4::TraceStatistics statistics;
    // finish() follows the last line read and precedes json() or text().
    k4::ReadTraceStatistics(file, statistics);
    statistics.finish();
    QByteArray text;
    if (json) {
        // Each object ends with a newline; without objects the result is empty bytes, not nullopt.
        for (const QJsonObject &line : statistics.json())
            text += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    } else {
        text = statistics.text().toUtf8();
    }
    return text;
}
