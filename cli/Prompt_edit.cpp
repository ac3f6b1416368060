// The prompt at a terminal on Linux: libedit's line editing, with the history kept for the user
// and completion from the words of k4call's help.
#include "Prompt.h"

#include "CallWords.h"
#include "CompletionWords.h"
#include "EntryUsage.h"
#include "PromptHistory.h"

#include <QStringList>

#include <histedit.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <sys/select.h>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t gInterrupted = 0;
// The signal mask while a key is awaited, SIGINT let through; null outside a read.
const sigset_t *gWaitingMask = nullptr;

void Interrupted(int)
{
    gInterrupted = 1;
}

// Ctrl+C while a line is read ends the read, as a shell drops the line: SIGINT is blocked but
// while the read waits for a key (pselect unblocks it), so that none is missed between two
// keys. During a call the handler k4call had before is in force again.
class InterruptEndsRead {
public:
    InterruptEndsRead()
    {
        gInterrupted = 0;
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        sigprocmask(SIG_BLOCK, &interrupt, &m_before);
        m_mask = m_before;
        sigdelset(&m_mask, SIGINT);
        struct sigaction action {};
        action.sa_handler = Interrupted;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previous);
        gWaitingMask = &m_mask;
    }
    ~InterruptEndsRead()
    {
        gWaitingMask = nullptr;
        // A Ctrl+C that came meanwhile is caught here, with the line read.
        sigprocmask(SIG_SETMASK, &m_mask, nullptr);
        sigaction(SIGINT, &m_previous, nullptr);
        sigprocmask(SIG_SETMASK, &m_before, nullptr);
    }
    InterruptEndsRead(const InterruptEndsRead &) = delete;
    InterruptEndsRead &operator=(const InterruptEndsRead &) = delete;

private:
    sigset_t m_before{}; // the mask as it was
    sigset_t m_mask{};   // the same, SIGINT let through
    struct sigaction m_previous {};
};

// One character from the terminal for libedit; -1 with EINTR after Ctrl+C, 0 at the end.
int ReadCharacter(EditLine *, wchar_t *character)
{
    std::mbstate_t state{};
    for (;;) {
        if (gInterrupted) {
            errno = EINTR;
            return -1;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(STDIN_FILENO, &readable);
        if (pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, nullptr, gWaitingMask) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        char byte = 0;
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return -1;
        }
        switch (std::mbrtowc(character, &byte, 1, &state)) {
        case std::size_t(-2): // more bytes of the character to come
            continue;
        case std::size_t(-1): // not a character of the locale: dropped, as libedit drops it
            state = {};
            continue;
        default:
            return 1;
        }
    }
}

// The words of the entry points as k4call's help gives them, which its bash completion reads.
std::vector<EntryWords> HelpWords()
{
    std::vector<std::string> lines;
    for (const QString &line : EntryUsage().split(u'\n'))
        lines.push_back(line.toStdString());
    std::vector<EntryWords> words;
    std::string error;
    if (!EntryWordsOfHelp(lines, words, error))
        words.clear(); // the build's completion fails first
    return words;
}

std::string CommonBeginning(const std::vector<std::string> &words)
{
    std::string common = words.front();
    for (const std::string &word : words) {
        const auto differ = std::mismatch(common.begin(), common.end(), word.begin(), word.end());
        common.erase(differ.first, common.end());
    }
    return common;
}

class EditedInput final : public PromptInput {
public:
    EditedInput()
        : m_display(isatty(STDERR_FILENO) ? stderr : stdout)
        , m_words(HelpWords())
    {
        m_edit = el_init("k4call", stdin, m_display, m_display);
        m_history = history_init();
        if (!m_edit || !m_history)
            return;
        HistEvent event;
        history(m_history, &event, H_SETSIZE, int(PromptHistory::kMostKept));
        history(m_history, &event, H_SETUNIQUE, 1);
        QString why;
        const QString path = PromptHistory::defaultPath(why);
        if (path.isEmpty()) {
            const QByteArray text = QStringLiteral("k4call: no history: %1\n").arg(why).toUtf8();
            std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
        } else {
            m_file.emplace(path);
            m_historyPath = path;
            for (const QByteArray &line : m_file->load())
                history(m_history, &event, H_ENTER, line.constData());
        }
        el_set(m_edit, EL_CLIENTDATA, this);
        el_set(m_edit, EL_GETCFN, &ReadCharacter);
        el_set(m_edit, EL_EDITOR, "emacs");
        el_set(m_edit, EL_PROMPT, &EditedInput::promptText);
        el_set(m_edit, EL_HIST, history, m_history);
        // The wide call keeps the names given, where the narrow one copies them and never frees
        // the copies.
        el_wset(m_edit, EL_ADDFN, L"k4call-complete", L"Complete the word before the cursor",
                &EditedInput::completeWord);
        el_set(m_edit, EL_BIND, "^I", "k4call-complete", nullptr);
        // The user's own ~/.editrc, as in every program that edits with libedit.
        el_source(m_edit, nullptr);
    }
    ~EditedInput() override
    {
        if (m_edit)
            el_end(m_edit);
        if (m_history)
            history_end(m_history);
    }
    EditedInput(const EditedInput &) = delete;
    EditedInput &operator=(const EditedInput &) = delete;

    bool ready() const { return m_edit && m_history; }

    Read readLine(QByteArray &line) override
    {
        int count = 0;
        const char *text = nullptr;
        {
            const InterruptEndsRead interrupt;
            // The terminal in editing mode before the prompt shows: a key typed as soon as the
            // prompt is seen is never taken by the terminal's own line editing (which turns
            // Ctrl+D into a NUL byte when it leaves it).
            el_set(m_edit, EL_PREP_TERM, 1);
            text = el_gets(m_edit, &count);
        }
        if (!text) {
            if (gInterrupted) {
                // As a shell shows it: the rest of the line, ^C, and a new line.
                const LineInfo *typed = el_line(m_edit);
                std::fwrite(typed->cursor, 1, std::size_t(typed->lastchar - typed->cursor),
                            m_display);
                std::fputs("^C\n", m_display);
                std::fflush(m_display);
                return Read::Interrupted;
            }
            if (count == 0) {
                std::fputs("\n", m_display);
                std::fflush(m_display);
                return Read::Ended;
            }
            line = QStringLiteral("the terminal cannot be read (%1)")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)))
                       .toUtf8();
            return Read::Failed;
        }
        line = QByteArray(text, count);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return Read::Line;
    }

    void remember(const QByteArray &line) override
    {
        HistEvent event;
        history(m_history, &event, H_ENTER, line.constData());
        if (m_file)
            m_file->append(line);
    }

    QString keys() const override
    {
        return QStringLiteral("Tab completes entry points, parameters and the names of codes; the "
                              "up and down\narrows recall the lines typed before%1; Ctrl+C drops "
                              "the line typed; Ctrl+D ends.")
            .arg(m_historyPath.isEmpty() ? QString()
                                         : QStringLiteral(" (kept in %1)").arg(m_historyPath));
    }

private:
    static const char *promptText(EditLine *) { return "k4call> "; }

    static unsigned char completeWord(EditLine *edit, int)
    {
        void *input = nullptr;
        el_get(edit, EL_CLIENTDATA, &input);
        return static_cast<EditedInput *>(input)->complete();
    }

    unsigned char complete()
    {
        const LineInfo *typed = el_line(m_edit);
        const std::string before(typed->buffer, typed->cursor);
        const Completion completion = CompletePromptLine(m_words, {"help", "quit"}, before);
        if (completion.candidates.empty())
            return CC_REFRESH_BEEP;
        const std::size_t typedLength = before.size() - completion.start;
        std::string insert;
        if (completion.candidates.size() == 1) {
            insert = completion.candidates.front() + std::string(completion.after);
        } else if (const std::string common = CommonBeginning(completion.candidates);
                   common.size() > typedLength) {
            insert = common;
        }
        if (!insert.empty()) {
            if (typedLength > 0)
                el_deletestr(m_edit, int(typedLength));
            el_insertstr(m_edit, insert.c_str());
            return CC_REFRESH;
        }
        listCandidates(completion.candidates);
        return CC_REDISPLAY;
    }

    // In columns across the terminal, below the line, which is then shown again.
    void listCandidates(const std::vector<std::string> &candidates)
    {
        int columns = 0;
        if (el_get(m_edit, EL_GETTC, "co", &columns) != 0 || columns <= 0)
            columns = 80;
        std::size_t width = 0;
        for (const std::string &candidate : candidates)
            width = std::max(width, candidate.size() + 2);
        const std::size_t perLine = std::max<std::size_t>(1, std::size_t(columns) / width);
        std::string text = "\n";
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const bool last = (i + 1) % perLine == 0 || i + 1 == candidates.size();
            text += last ? candidates[i] + '\n'
                         : candidates[i] + std::string(width - candidates[i].size(), ' ');
        }
        std::fputs(text.c_str(), m_display);
    }

    std::FILE *m_display;
    std::vector<EntryWords> m_words;
    EditLine *m_edit = nullptr;
    History *m_history = nullptr;
    std::optional<PromptHistory> m_file;
    QString m_historyPath;
};

} // namespace

std::unique_ptr<PromptInput> OpenPromptInput()
{
    if (isatty(STDIN_FILENO)) {
        auto edited = std::make_unique<EditedInput>();
        if (edited->ready())
            return edited;
    }
    return std::make_unique<PlainPromptInput>();
}

bool StandardInputIsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}
