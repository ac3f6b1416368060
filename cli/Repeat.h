#pragma once

#include "CallStatistics.h"
#include "ScriptLine.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class CallFrame;
namespace k4 {
class CommunicationLibrary;
}
class QCommandLineParser;
class QDateTime;
namespace k4 {
class CallResult;
}

// The statistics of the repeated calls.
struct RepeatOutcome {
    k4::CallStatistics statistics;
    bool interrupted = false; // Ctrl+C ended the repetitions
};

// What the caller of Repeat adds.
struct RepeatHooks {
    // How often the library's process has ended between calls so far (told by the library's
    // events); null: never counted.
    std::function<std::int64_t()> endsBetweenCalls;
    // Hears of each call when it returned, with the time it started (--show).
    std::function<void(const CallFrame &, const k4::CallResult &, const QDateTime &)> each;
    // The library is loaded into k4call: a second Ctrl+C ends k4call, not the call.
    bool inProcess = false;
};

// Makes the frame's call as the repetition asks, each time with its inputs as given, start to
// start on a fixed grid, so that no call shifts the later ones; a call that ends after the next
// start has passed makes the next one start at once and counted late, and the starts missed are
// not made up. Ctrl+C ends the repetitions after the call in progress (see RepeatInterrupt).
RepeatOutcome Repeat(k4::CommunicationLibrary &library, CallFrame &frame,
                     const Repetition &repetition, const RepeatHooks &hooks = {});

// The statistics as a reader reads them, or as one JSON line ("event":"statistics", so that a
// reader of the trace's lines printed before it tells it from them); begun with the script's
// line, or with it as "scriptLine", when `scriptLine` is above 0.
QByteArray RepeatOutcomeText(const CallFrame &frame, const Repetition &repetition,
                             const RepeatOutcome &outcome, bool json, std::int64_t scriptLine = 0);

// k4call's options --every, --count, --show and --stats.
struct RepeatOptions {
    QCommandLineOption every, count, show, stats;
};
RepeatOptions AddRepeatOptions(QCommandLineParser &parser);
// The repetition that --every, --count and --show ask for the call of the command line; `error`
// set when their values are wrong or there is no such call.
Repetition TakeRepeatOptions(const QCommandLineParser &parser, const RepeatOptions &options,
                             bool oneCall, QString &error);
