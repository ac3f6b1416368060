#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// k4call --stats: the statistics of a trace file per run and entry point, as text or as one
// JSON line per run. Nothing, with `error` naming the file, when it cannot be read.
std::optional<QByteArray> TraceStatisticsReport(const QString &path, bool json, QString &error);
