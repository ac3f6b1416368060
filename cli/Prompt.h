#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CallFrame;
class QIODevice;
struct Repetition;
namespace k4 {
class LineReader;
}

// Where the prompt's lines come from: a terminal with line editing, history and completion, the
// Windows console's own line editing, or plain lines from a pipe.
class PromptInput {
public:
    virtual ~PromptInput() = default;

    enum class Read {
        Line,        // a line, without its end
        Interrupted, // Ctrl+C: the line typed is dropped
        Ended,       // the end of the input (Ctrl+D)
        Failed,      // a line that cannot be read; `line` holds why
    };
    virtual Read readLine(QByteArray &line) = 0;
    // A line to recall later (the history).
    virtual void remember(const QByteArray &line) { Q_UNUSED(line); }
    // What the keys do, for `help`; empty where the input has no editing of its own.
    virtual QString keys() const { return {}; }
};

// Lines from standard input as they come, without editing: a pipe, or a file.
class PlainPromptInput final : public PromptInput {
public:
    PlainPromptInput();
    ~PlainPromptInput() override;
    Read readLine(QByteArray &line) override;

private:
    std::unique_ptr<QIODevice> m_in;
    std::unique_ptr<k4::LineReader> m_reader;
};

// The prompt's input on this platform: the terminal's when standard input is one, else plain
// lines. Each line is `help`, `help ENTRY`, `quit` or a call.
std::unique_ptr<PromptInput> OpenPromptInput();

// What the prompt's calls go through: k4call's own making of a call on the one library that it
// started, so that the prompt calls as a script does.
struct PromptHooks {
    // Makes the line's call (its number for the trace) and prints its result.
    std::function<void(CallFrame &, std::int64_t line, const Repetition &)> call;
    // Prints on standard output, flushed; ends k4call, naming `lacking`, when that fails.
    std::function<void(const QByteArray &text, const QString &lacking)> output;
};

// Reads lines until quit or the input's end, telling a wrong line on standard error and going
// on. False when a line could not be read (told).
bool RunPrompt(PromptInput &input, const PromptHooks &hooks);

// Whether standard input is a terminal (a console on Windows).
bool StandardInputIsTerminal();

// The text of `help` at the prompt: what a line is, the input's keys and the entry points.
QString PromptHelp(const PromptInput &input);
