/*
 * Runs the prompt's loop: it takes a line from a PromptInput, has LineToCall() split and check it,
 * and then answers it itself or hands it to the hooks. Messages about wrong lines go to standard
 * error through Tell(), while help and results go through the hooks, so standard output carries
 * only what was asked for. A wrong line never ends the loop; quit, the end of the input or a
 * failed read does.
 */
#include "Prompt.h"

#include "CallFrame.h"
#include "CallWords.h"
#include "EntryHelp.h"
#include "EntryUsage.h"
#include "Repeat.h"
#include "ScriptLine.h"
#include "StandardInput.h"
#include "TraceLines.h"

#include <cstdio>

namespace {

void Tell(const QString &what)
{
    const QByteArray text = QStringLiteral("k4call: %1\n").arg(what).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
}

} // namespace

PlainPromptInput::PlainPromptInput()
    : m_in(std::make_unique<StandardInput>())
    , m_reader(std::make_unique<k4::LineReader>(*m_in))
{
}

PlainPromptInput::~PlainPromptInput() = default;

PromptInput::Read PlainPromptInput::readLine(QByteArray &line)
{
    if (m_reader->next(line))
        return Read::Line;
    // The reader returns false both at the end and on a failure; only its error text tells the two
    // apart.
    if (m_reader->error().isEmpty())
        return Read::Ended;
    line = m_reader->error().toUtf8();
    return Read::Failed;
}

QString PromptHelp(const PromptInput &input)
{
    QString help = QStringLiteral(
        "A line is a call as on k4call's command line: an entry point (or a beginning that only\n"
        "it has) and name=value words, after --every MS and --count N for a repeated call; #\n"
        "begins a comment. Its result follows it; the connections stay open from line to line.\n"
        "  help        this text\n"
        "  help ENTRY  the entry point's parameters, what each takes and its default\n"
        "  quit        the end (so is the end of the input)\n");
    if (const QString keys = input.keys(); !keys.isEmpty())
        help += keys + u'\n';
    return help + u'\n' + EntryUsage();
}

bool RunPrompt(PromptInput &input, const PromptHooks &hooks)
{
    std::int64_t lineNumber = 0;
    QByteArray line;
    for (;;) {
        // Inside this switch `break` goes on to handle the line, while `continue` drops it and
        // reads the next one.
        switch (input.readLine(line)) {
        case PromptInput::Read::Line:
            break;
        case PromptInput::Read::Interrupted:
            continue;
        case PromptInput::Read::Ended:
            return true;
        case PromptInput::Read::Failed:
            Tell(QString::fromUtf8(line));
            return false;
        }
        // Blank lines, comments and wrong lines count too, so the number matches the line's place
        // in piped input: a call after one comment line is number 2. A line dropped by Ctrl+C does
        // not count.
        ++lineNumber;
        LineCall read = LineToCall(line);
        if (read.words.isEmpty()) {
            if (read.error.isEmpty())
                continue;
            // A quote not closed is recalled to be mended; a NUL byte no history holds.
            if (!line.contains('\0'))
                input.remember(line);
            Tell(read.error);
            continue;
        }
        const QStringList &words = read.words;
        const QString command = words.first();
        // Handled before remember(), so quit does not enter the history, not even with words after
        // it.
        if (command == QStringLiteral("quit")) {
            if (words.size() == 1)
                return true;
            Tell(QStringLiteral("quit takes nothing after it"));
            continue;
        }
        // Remembered before the line is checked further, so that a call with a wrong word can be
        // recalled and corrected.
        input.remember(line);
        if (command == QStringLiteral("help")) {
            QString error;
            if (words.size() == 1) {
                hooks.output(PromptHelp(input).toUtf8(), QStringLiteral("the help"));
            } else if (words.size() > 2) {
                Tell(QStringLiteral("help takes one entry point"));
            } else if (const k4::EntryInfo *entry = EntryNamed(words[1], error, kEntriesListed)) {
                hooks.output(EntryHelp(*entry).toUtf8(),
                             QStringLiteral("the help of %1").arg(words[1]));
            } else {
                Tell(error);
            }
            continue;
        }
        // Words without a frame are a line that could be split but makes no valid call; `error`
        // says why.
        if (!read.frame) {
            Tell(read.error);
            continue;
        }
        hooks.call(*read.frame, lineNumber, read.repetition);
    }
}
