#pragma once

#include "CommunicationLibrary.h"
#include "MessagePresenter.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

namespace k4 {

// The title of a failure report: "0x" and the code's 32-bit pattern in upper-case hexadecimal.
QString ResultCodeTitle(std::int32_t code);

// The message shown when the loaded library lacks an entry point that a press needs.
QString MissingEntryPointText(const char *entryPoint);

// What a call gave back, in the words that every front end shows: the code and its failure
// report's title ("5 (0x5)"), the message of the missing entry point, or why the call did not
// complete.
QString CallResultText(const CallResult &result);

// The library's own text for a code, as a failure report shows it: looked up with 256 bytes
// offered, its first 201 characters up to the first zero byte. The lookup's own result comes
// back too; a lookup that returned no code gives its CallResultText instead.
struct ErrorTextLookup {
    CallResult lookup;
    QString text;
};
ErrorTextLookup LookUpErrorText(CommunicationLibrary &library, std::int32_t code);

// The library's text for a failure's code as the lookup gave it, not yet escaped; when it gives
// none, why: the lookup failed (its code) or the library has no text for the code.
QString ShownErrorText(const ErrorTextLookup &lookup);

// A failure's code summed up as a front end without a box shows it: the report's title and the
// library's text (ShownErrorText), with the lookup's own result.
struct FailureSummary {
    QString title;
    QString text;
    CallResult lookup;
};
FailureSummary SummarizeFailure(CommunicationLibrary &library, std::int32_t code);

// How every dialog ends a library call: the code goes into lastResult, then the dialog shows
// its data or hands the code to ReportLibraryError, which shows the library's own error text.
class ResultReporting final {
public:
    ResultReporting(CommunicationLibrary &library, MessagePresenter &presenter);
    ResultReporting(const ResultReporting &) = delete;
    ResultReporting &operator=(const ResultReporting &) = delete;

    // The result of the latest call made by a dialog or by the failure report.
    std::int32_t lastResult() const { return m_lastResult; }

    // Stores the code of a call that was made. When the entry point is missing or the call did not
    // complete, shows that in one box and gives nothing: the press must end there.
    std::optional<std::int32_t> store(const CallResult &result);

    // store(), then ReportLibraryError for any code outside successCodes (the dialogs take them
    // from their entry's profile). True on success.
    bool succeeded(const CallResult &result, std::span<const std::int32_t> successCodes);
    bool succeeded(const CallResult &result, std::initializer_list<std::int32_t> successCodes = {0})
    {
        return succeeded(result, std::span(successCodes.begin(), successCodes.size()));
    }

    void ReportLibraryError(std::int32_t code);

    void showOK() { m_presenter.showWithApplicationTitle(QStringLiteral("OK")); }
    void showLowerCaseOk() { m_presenter.showWithApplicationTitle(QStringLiteral("ok")); }

private:
    CommunicationLibrary &m_library;
    MessagePresenter &m_presenter;
    std::int32_t m_lastResult = 0;
};

} // namespace k4
