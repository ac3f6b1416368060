// A line of a script or of the prompt, read as a call: both read their lines alike.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class CallFrame;

// What the plain output shows of repeated calls besides their statistics (--show): nothing,
// each call's result line, or only those that differ from the one before.
enum class Show { Statistics, Values, Changes };

// How often a call is made: every `everyMillis` from start to start, `count` times (without a
// count, until Ctrl+C).
struct Repetition {
    std::optional<std::int64_t> everyMillis;
    std::optional<std::int64_t> count;
    Show show = Show::Statistics;

    bool repeated() const { return everyMillis || count; }
};

// Takes "--every MS", "--count N" and "--show values|changes" from the start of a script line's
// words. False, with `error` saying what is wrong, for a value that is no number of its range.
bool TakeRepetition(QStringList &words, Repetition &repetition, QString &error);
// The option's value: a whole number, at least 1 (the interval may be 0).
std::optional<std::int64_t> RepetitionValue(const QString &text, bool mayBeZero, QString &error);
// --show's value; nothing, with `error` naming the choices, for another word.
std::optional<Show> ShowNamed(const QString &word, QString &error);

// What a line gives.
struct LineCall {
    // Its words, repetition options included; empty for a blank line, a comment, or a line
    // whose words cannot be read.
    QStringList words;
    // Its call, prepared; null when the line has none or is wrong.
    std::unique_ptr<CallFrame> frame;
    Repetition repetition;
    // Why the line is wrong (a NUL byte, a quote not closed, an option, a word of the call);
    // empty when it is not.
    QString error;

    LineCall();
    LineCall(LineCall &&) noexcept;
    ~LineCall();
};

// The call of one line: the repetition options it begins with, then the entry point and its
// name=value words. Where the user finds the entry points is said as --help says it.
LineCall LineToCall(const QByteArray &line);
