#include "CommandLine.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <utility>

// The system's command line read again as UTF-16: argv holds it in the code page.
std::vector<std::string> CommandLineArguments(int /*argc*/, char * /*argv*/[])
{
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> converted;
    for (int i = 1; wide && i < count; ++i) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(std::size_t(bytes > 0 ? bytes - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
        converted.push_back(std::move(text));
    }
    LocalFree(wide);
    return converted;
}
