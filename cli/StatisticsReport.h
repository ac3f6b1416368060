#pragma once

#include <QString>

#include <cstdio>

// k4call --stats: the statistics of a trace file per run and entry point, as text or as one
// JSON line per run. False, with `error` naming the file, when it cannot be read.
bool ReportTraceStatistics(const QString &path, bool json, std::FILE *out, QString &error);
