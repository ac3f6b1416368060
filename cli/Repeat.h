#pragma once

#include "CallStatistics.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class CallFrame;
namespace k4 {
class CommunicationLibrary;
}
class QCommandLineParser;

// How often a call is made: every `everyMillis` from start to start, `count` times (without a
// count, until Ctrl+C).
struct Repetition {
    std::optional<std::int64_t> everyMillis;
    std::optional<std::int64_t> count;

    bool repeated() const { return everyMillis || count; }
};

// Takes "--every MS" and "--count N" from the start of a script line's words. False, with
// `error` saying what is wrong, for a value that is no number of its range.
bool TakeRepetition(QStringList &words, Repetition &repetition, QString &error);
// The option's value: a whole number, at least 1 (the interval may be 0).
std::optional<std::int64_t> RepetitionValue(const QString &text, bool mayBeZero, QString &error);

// The statistics of the repeated calls.
struct RepeatOutcome {
    k4::CallStatistics statistics;
    bool interrupted = false; // Ctrl+C ended the repetitions
};

// Makes the frame's call as the repetition asks, start to start on a fixed grid, so that no
// call shifts the later ones; a call that ends after the next start has passed makes the next
// one start at once and counted late, and the starts missed are not made up. Ctrl+C ends the
// repetitions after the call in progress.
RepeatOutcome Repeat(k4::CommunicationLibrary &library, CallFrame &frame,
                     const Repetition &repetition);

// The statistics as a reader reads them, or as one JSON line ("event":"statistics", so that a
// reader of the trace's lines printed before it tells it from them); begun with the script's
// line, or with it as "scriptLine", when `scriptLine` is above 0.
QByteArray RepeatOutcomeText(const CallFrame &frame, const Repetition &repetition,
                             const RepeatOutcome &outcome, bool json, std::int64_t scriptLine = 0);

// k4call's options --every, --count and --stats.
struct RepeatOptions {
    QCommandLineOption every, count, stats;
};
RepeatOptions AddRepeatOptions(QCommandLineParser &parser);
// The repetition that --every and --count ask for the call of the command line; `error` set
// when their values are wrong or there is no such call.
Repetition TakeRepeatOptions(const QCommandLineParser &parser, const RepeatOptions &options,
                             bool oneCall, QString &error);
