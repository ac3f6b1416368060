#include "StatisticsReport.h"

#include "TraceStatistics.h"

#include <QFile>
#include <QJsonDocument>

bool ReportTraceStatistics(const QString &path, bool json, std::FILE *out, QString &error)
{
    QFile file;
    const bool opened = path == QStringLiteral("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    TraceStatistics statistics;
    ReadTraceStatistics(file, statistics);
    statistics.finish();
    QByteArray text;
    if (json) {
        for (const QJsonObject &line : statistics.json())
            text += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    } else {
        text = statistics.text().toUtf8();
    }
    std::fwrite(text.constData(), 1, std::size_t(text.size()), out);
    std::fflush(out);
    return true;
}
