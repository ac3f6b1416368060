/*
 * Reads the interval and count of a repeated call, from the front of a script line or from the
 * command line's options, makes the call on a time grid and formats the statistics gathered. Both
 * ways in go through RepetitionValue, so a value has the same range in either place. Repeat blocks
 * its thread until the count is reached or Ctrl+C is pressed. The SIGINT handler and its flag
 * belong to the whole process, so two Repeat runs must not overlap.
 */
#include "Repeat.h"

#include "CallFrame.h"
#include "CommunicationLibrary.h"
#include "NameText.h"
#include "NumberText.h"

#include <QCommandLineParser>
#include <QJsonDocument>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

// Written by the signal handler and polled by Repeat; this is the type that a handler may portably
// assign to.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void Interrupted(int)
{
    // Setting the flag is all that is done here, as few functions may be called within a signal
    // handler.
    gInterrupted = 1;
}

// Ctrl+C, while the repetitions run, only ends them.
class CatchInterrupt {
public:
    CatchInterrupt() { m_previous = std::signal(SIGINT, Interrupted); }
    // std::signal returns SIG_ERR when it could not install the handler. That is no handler to put
    // back, so the default takes its place.
    ~CatchInterrupt() { std::signal(SIGINT, m_previous == SIG_ERR ? SIG_DFL : m_previous); }
    // A copy would put the previous handler back too early, while the original still counts on its
    // own.
    CatchInterrupt(const CatchInterrupt &) = delete;
    CatchInterrupt &operator=(const CatchInterrupt &) = delete;

private:
    void (*m_previous)(int) = SIG_DFL;
};

} // namespace

std::optional<std::int64_t> RepetitionValue(const QString &text, bool mayBeZero, QString &error)
{
    // The tool's one number rule; a day of milliseconds and a billion calls are plenty.
    const auto value = k4::ParseNumber<std::int32_t>(text);
    // "0" passes for the interval, where it means calls back to back, but not for the count; "-5"
    // and text that is no number fail for both.
    if (!value || *value < (mayBeZero ? 0 : 1)) {
        error = QStringLiteral("\"%1\" is no whole number from %2 to 2147483647")
                    .arg(text)
                    .arg(mayBeZero ? 0 : 1);
        return std::nullopt;
    }
    return *value;
}

bool TakeRepetition(QStringList &words, Repetition &repetition, QString &error)
{
    // Options are taken off the front in either order, and what remains in `words` is the call
    // itself. An option given twice keeps its last value. After a failure `words` is already
    // shortened, so the caller cannot parse it again.
    while (!words.isEmpty() && words.first().startsWith(QStringLiteral("--"))) {
        const QString option = words.takeFirst();
        const bool every = option == QStringLiteral("--every");
        if (!every && option != QStringLiteral("--count")) {
            error = QStringLiteral("%1: a line may begin with --every MS and --count N only")
                        .arg(option);
            return false;
        }
        if (words.isEmpty()) {
            error = QStringLiteral("%1 wants a value").arg(option);
            return false;
        }
        QString why;
        const auto value = RepetitionValue(words.takeFirst(), every, why);
        if (!value) {
            error = QStringLiteral("%1: %2").arg(option, why);
            return false;
        }
        (every ? repetition.everyMillis : repetition.count) = value;
    }
    if (words.isEmpty()) {
        error = QStringLiteral("no call after --every or --count");
        return false;
    }
    return true;
}

RepeatOutcome Repeat(k4::CommunicationLibrary &library, CallFrame &frame,
                     const Repetition &repetition)
{
    using Clock = std::chrono::steady_clock;
    const CatchInterrupt interrupt;
    // Clears what an earlier run left behind; otherwise this one would end before its first call.
    gInterrupted = 0;
    RepeatOutcome outcome;
    const auto interval = std::chrono::milliseconds(repetition.everyMillis.value_or(0));
    const Clock::time_point first = Clock::now();
    std::int64_t slot = 0; // the grid point of the coming call: first + slot * interval
    for (std::int64_t made = 0; !repetition.count || made < *repetition.count; ++made) {
        // Computed from the first start and not from the previous call, so small delays do not add
        // up: with 100 ms, slots 0, 1 and 2 are due at 0, 100 and 200 ms.
        const Clock::time_point due = first + slot * interval;
        // Waits in small steps, so that Ctrl+C ends the wait.
        for (Clock::time_point now = Clock::now(); now < due && !gInterrupted; now = Clock::now())
            std::this_thread::sleep_for(
                std::min<Clock::duration>(due - now, std::chrono::milliseconds(20)));
        if (gInterrupted)
            break;
        // Example with 100 ms: slot 1 is due at 100, but the call before it ended at 350. Since
        // 350 is past 200, the call is late, `slot` becomes 350 / 100 = 3, and the next one is due
        // at 400. A start at 150 would not be late and would leave the slot as it is.
        const Clock::time_point start = Clock::now();
        // Late when the start comes after the next grid point has already passed.
        if (interval.count() > 0 && start >= due + interval) {
            outcome.statistics.addLate();
            slot = (start - first) / interval;
        }
        // The time measured runs from `start`, after the wait, to the return of the call.
        const k4::CallResult result = library.call(frame.entry().entry, frame.arguments());
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        switch (result.state()) {
        case k4::CallResult::State::NotCompleted:
            outcome.statistics.addNotCompleted(micros);
            break;
        case k4::CallResult::State::Missing:
            // No code exists for a missing entry point, so it is counted without one and as not
            // succeeded. The repetitions still go on.
            outcome.statistics.addReturned(std::nullopt, false, micros);
            break;
        case k4::CallResult::State::Returned:
            outcome.statistics.addReturned(result.code(), frame.entry().succeeded(result.code()),
                                           micros);
            break;
        }
        ++slot;
        if (gInterrupted)
            break;
    }
    // Also true when Ctrl+C came during the last call of the count.
    outcome.interrupted = gInterrupted != 0;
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
        QCommandLineOption(QStringLiteral("stats"),
                           QStringLiteral("Print the statistics of the trace <file> per run and "
                                          "entry point."),
                           QStringLiteral("file"))};
    // The same option objects are returned, because TakeRepeatOptions needs them to query the
    // parser.
    parser.addOptions({options.every, options.count, options.stats});
    return options;
}

// An empty Repetition means either that neither option was given or that one was refused. `error`
// is not cleared here, so the caller must pass it empty and test it afterwards.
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
        // The loop runs over the addresses of the members of `options`, so comparing addresses
        // tells which of the two this is.
        const bool every = option == &options.every;
        QString why;
        const auto value = RepetitionValue(parser.value(*option), every, why);
        if (!value) {
            error = QStringLiteral("--%1: %2").arg(option->names().first(), why);
            return {};
        }
        (every ? repetition.everyMillis : repetition.count) = value;
    }
    return repetition;
}
