// The prompt on Windows: the console's own line editing and history (ReadConsoleW, so that any
// character typed arrives), or plain lines when standard input is a pipe or a file.
#include "Prompt.h"

#include <QString>

#include <cstdio>
#include <iterator>
#include <string>

#include <windows.h>

namespace {

// Ctrl+C at the prompt drops the line: the console's read returns without it, and the process
// is not ended.
BOOL WINAPI KeepRunning(DWORD event)
{
    return event == CTRL_C_EVENT ? TRUE : FALSE;
}

class ConsoleInput final : public PromptInput {
public:
    explicit ConsoleInput(HANDLE console)
        : m_console(console)
    {
    }

    Read readLine(QByteArray &line) override
    {
        std::fputs("k4call> ", stderr);
        std::fflush(stderr);
        SetConsoleCtrlHandler(KeepRunning, TRUE);
        std::wstring text;
        Read read = Read::Line;
        for (;;) {
            wchar_t chunk[1024];
            DWORD got = 0;
            SetLastError(ERROR_SUCCESS);
            if (!ReadConsoleW(m_console, chunk, DWORD(std::size(chunk)), &got, nullptr)) {
                line = QStringLiteral("the console cannot be read (error %1)")
                           .arg(GetLastError())
                           .toUtf8();
                read = Read::Failed;
                break;
            }
            if (got == 0) {
                read = GetLastError() == ERROR_OPERATION_ABORTED ? Read::Interrupted : Read::Ended;
                break;
            }
            text.append(chunk, got);
            if (text.back() == L'\n')
                break;
        }
        SetConsoleCtrlHandler(KeepRunning, FALSE);
        if (read == Read::Interrupted)
            std::fputs("\n", stderr);
        if (read != Read::Line)
            return read;
        // Ctrl+Z at the start of a line ends the input, as the console's programs take it.
        if (!text.empty() && text.front() == L'\x1a')
            return Read::Ended;
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
            text.pop_back();
        line = QString::fromWCharArray(text.data(), qsizetype(text.size())).toUtf8();
        return Read::Line;
    }

    QString keys() const override
    {
        return QStringLiteral("The console edits the line; the up and down arrows and F7 recall "
                              "the lines typed\nbefore; Ctrl+C drops the line typed; Ctrl+Z and "
                              "Enter end the input.");
    }

private:
    HANDLE m_console;
};

HANDLE Console()
{
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return in != INVALID_HANDLE_VALUE && in != nullptr && GetConsoleMode(in, &mode) ? in : nullptr;
}

} // namespace

std::unique_ptr<PromptInput> OpenPromptInput()
{
    if (const HANDLE console = Console())
        return std::make_unique<ConsoleInput>(console);
    return std::make_unique<PlainPromptInput>();
}

bool StandardInputIsTerminal()
{
    return Console() != nullptr;
}
