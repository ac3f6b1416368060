#include "ScriptLine.h"

#include "CallFrame.h"
#include "CallWords.h"
#include "CommandNumber.h"
#include "EntryUsage.h"

#include <limits>

std::optional<std::int64_t> RepetitionValue(const QString &text, bool mayBeZero, QString &error)
{
    // A day of milliseconds and a billion calls are plenty.
    const auto value =
        CommandNumber(text, mayBeZero ? 0 : 1, std::numeric_limits<std::int32_t>::max());
    if (!value) {
        error = QStringLiteral("\"%1\" is no whole number from %2 to 2147483647")
                    .arg(text)
                    .arg(mayBeZero ? 0 : 1);
        return std::nullopt;
    }
    return *value;
}

std::optional<Show> ShowNamed(const QString &word, QString &error)
{
    if (word == QStringLiteral("values"))
        return Show::Values;
    if (word == QStringLiteral("changes"))
        return Show::Changes;
    error = QStringLiteral("\"%1\" is neither values nor changes").arg(word);
    return std::nullopt;
}

bool TakeRepetition(QStringList &words, Repetition &repetition, QString &error)
{
    while (!words.isEmpty() && words.first().startsWith(QStringLiteral("--"))) {
        const QString option = words.takeFirst();
        const bool every = option == QStringLiteral("--every");
        const bool show = option == QStringLiteral("--show");
        if (!every && !show && option != QStringLiteral("--count")) {
            error = QStringLiteral("%1: a line may begin with --every MS, --count N and --show "
                                   "values|changes only")
                        .arg(option);
            return false;
        }
        if (words.isEmpty()) {
            error = QStringLiteral("%1 wants a value").arg(option);
            return false;
        }
        QString why;
        if (show) {
            const auto shown = ShowNamed(words.takeFirst(), why);
            if (!shown) {
                error = QStringLiteral("%1: %2").arg(option, why);
                return false;
            }
            repetition.show = *shown;
            continue;
        }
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
    if (repetition.show != Show::Statistics && !repetition.repeated()) {
        error = QStringLiteral("--show belongs to --every or --count");
        return false;
    }
    return true;
}

LineCall::LineCall() = default;
LineCall::LineCall(LineCall &&) noexcept = default;
LineCall::~LineCall() = default;

LineCall LineToCall(const QByteArray &line)
{
    LineCall read;
    if (const qsizetype zero = line.indexOf('\0'); zero >= 0) {
        read.error = QStringLiteral("a NUL byte (at byte %1)").arg(zero + 1);
        return read;
    }
    std::optional<QStringList> words = ScriptWords(line, read.error);
    if (!words || words->isEmpty())
        return read;
    read.words = *words;
    if (TakeRepetition(*words, read.repetition, read.error))
        read.frame = FrameOf(*words, read.error, kEntriesListed);
    return read;
}
