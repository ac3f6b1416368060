#include "Repeat.h"

#include "CallFrame.h"
#include "CommunicationLibrary.h"
#include "Interrupt.h"
#include "NameText.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonDocument>

#include <chrono>
#include <thread>

RepeatOutcome Repeat(k4::CommunicationLibrary &library, CallFrame &frame,
                     const Repetition &repetition, const RepeatHooks &hooks)
{
    using Clock = std::chrono::steady_clock;
    const RepeatInterrupt interrupt(hooks.inProcess);
    const auto interrupted = [] {
        return RepeatInterrupt::count() > 0;
    };
    const auto ends = [&hooks]() -> std::int64_t {
        return hooks.endsBetweenCalls ? hooks.endsBetweenCalls() : 0;
    };
    RepeatOutcome outcome;
    const auto interval = std::chrono::milliseconds(repetition.everyMillis.value_or(0));
    const Clock::time_point first = Clock::now();
    std::int64_t slot = 0; // the grid point of the coming call: first + slot * interval
    for (std::int64_t made = 0; !repetition.count || made < *repetition.count; ++made) {
        const Clock::time_point due = first + slot * interval;
        // Waits in small steps, so that Ctrl+C ends the wait.
        for (Clock::time_point now = Clock::now(); now < due && !interrupted(); now = Clock::now())
            std::this_thread::sleep_for(
                std::min<Clock::duration>(due - now, std::chrono::milliseconds(20)));
        if (interrupted())
            break;
        const Clock::time_point start = Clock::now();
        // Late when the start comes after the next grid point has already passed.
        if (interval.count() > 0 && start >= due + interval) {
            outcome.statistics.addLate();
            slot = (start - first) / interval;
        }
        frame.restoreInputs();
        const QDateTime started = hooks.each ? QDateTime::currentDateTime() : QDateTime();
        const std::int64_t endsBefore = ends();
        const k4::CallResult result = library.call(frame.entry().entry, frame.arguments());
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        // An end since the call before is told as the call begins.
        for (std::int64_t ended = ends() - endsBefore; ended > 0; --ended)
            outcome.statistics.addEndedBetweenCalls();
        switch (result.state()) {
        case k4::CallResult::State::NotCompleted:
            outcome.statistics.addNotCompleted(micros);
            break;
        case k4::CallResult::State::Missing:
            outcome.statistics.addReturned(std::nullopt, false, micros);
            break;
        case k4::CallResult::State::Returned:
            outcome.statistics.addReturned(result.code(), frame.entry().succeeded(result.code()),
                                           micros);
            break;
        }
        if (hooks.each)
            hooks.each(frame, result, started);
        ++slot;
        if (interrupted())
            break;
    }
    outcome.interrupted = interrupted();
    return outcome;
}

QByteArray RepeatOutcomeText(const CallFrame &frame, const Repetition &repetition,
                             const RepeatOutcome &outcome, bool json, std::int64_t scriptLine)
{
    const QString entry = k4::NameText(frame.entry().name);
    if (json) {
        QJsonObject line{
            {QStringLiteral("event"), QStringLiteral("statistics")},
            {QStringLiteral("entry"), entry},
            {QStringLiteral("everyMillis"), qint64(repetition.everyMillis.value_or(0))},
            {QStringLiteral("interrupted"), outcome.interrupted}};
        if (scriptLine > 0)
            line.insert(QStringLiteral("scriptLine"), qint64(scriptLine));
        const QJsonObject statistics = outcome.statistics.json(true);
        // The statistics become members of the line itself, not a nested object; one with the same
        // key as a member above would replace it.
        for (auto it = statistics.begin(); it != statistics.end(); ++it)
            line.insert(it.key(), it.value());
        return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    return QStringLiteral("%1%2 every %3 ms%4: %5\n")
        .arg(scriptLine > 0 ? QStringLiteral("%1: ").arg(scriptLine) : QString(), entry)
        .arg(repetition.everyMillis.value_or(0))
        .arg(outcome.interrupted ? QStringLiteral(" (ended by Ctrl+C)") : QString())
        .arg(outcome.statistics.text(true))
        .toUtf8();
}

RepeatOptions AddRepeatOptions(QCommandLineParser &parser)
{
    RepeatOptions options{
        QCommandLineOption(QStringLiteral("every"),
                           QStringLiteral("Repeat the call every <ms>, start to start, and print "
                                          "its statistics (also at the start of a script line)."),
                           QStringLiteral("ms")),
        QCommandLineOption(QStringLiteral("count"),
                           QStringLiteral("Make the repeated call <n> times."),
                           QStringLiteral("n")),
        QCommandLineOption(QStringLiteral("show"),
                           QStringLiteral("With --every or --count: print each call's result "
                                          "line with its time (values), or only those that "
                                          "differ from the one before (changes), then the "
                                          "statistics."),
                           QStringLiteral("values|changes")),
        QCommandLineOption(QStringLiteral("stats"),
                           QStringLiteral("Print the statistics of the trace <file> per run and "
                                          "entry point."),
                           QStringLiteral("file"))};
    parser.addOptions({options.every, options.count, options.show, options.stats});
    return options;
}

Repetition TakeRepeatOptions(const QCommandLineParser &parser, const RepeatOptions &options,
                             bool oneCall, QString &error)
{
    Repetition repetition;
    for (const QCommandLineOption *option : {&options.every, &options.count}) {
        if (!parser.isSet(*option))
            continue;
        if (!oneCall) {
            error = QStringLiteral("--every and --count belong to one call; in a script, begin "
                                   "its line with them");
            return {};
        }
        const bool every = option == &options.every;
        QString why;
        const auto value = RepetitionValue(parser.value(*option), every, why);
        if (!value) {
            error = QStringLiteral("--%1: %2").arg(option->names().first(), why);
            return {};
        }
        (every ? repetition.everyMillis : repetition.count) = value;
    }
    if (parser.isSet(options.show)) {
        QString why;
        const auto shown = ShowNamed(parser.value(options.show), why);
        if (!shown) {
            error = QStringLiteral("--show: %1").arg(why);
            return {};
        }
        if (!repetition.repeated()) {
            error = QStringLiteral("--show belongs to --every or --count");
            return {};
        }
        repetition.show = *shown;
    }
    return repetition;
}
