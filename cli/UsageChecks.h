#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

class QCommandLineParser;

// Mistakes of k4call's command line named for what they are.

// A value that is itself one of k4call's options ("--stats --json FILE" takes --json as the
// file): "--stats takes a trace file; --json is an option". Empty when there is none.
QString OptionTakenAsValue(const QCommandLineParser &parser,
                           const QList<QCommandLineOption> &options);

// The modes given, when more than one: "--replay and --script exclude each other"; empty when
// there is at most one. `call`: the command line names a call.
QString ModesThatExclude(const QCommandLineParser &parser, const QList<QCommandLineOption> &modes,
                         bool call);
