/*
 * Ends a library call for the front ends: keeps its code and puts a failure into words. A dialog
 * passes its CallResult to store or succeeded; a result without a code is shown at once, and a
 * code outside the success list goes to ReportLibraryError, which makes a second library call to
 * fetch the error text. That lookup can overwrite the stored last result. The free functions make
 * their texts without a box and without touching that state.
 */
#include "ResultReporting.h"

#include "ByteText.h"
#include "LibraryExports.h"
#include "NameText.h"
#include "OfferedBuffer.h"

#include <algorithm>
#include <array>

namespace k4 {

QString ResultCodeTitle(std::int32_t code)
{
    // The unsigned cast shows a negative code as its 32-bit pattern: -1 gives "0xFFFFFFFF".
    // Nothing is padded, so 5 gives "0x5".
    return QStringLiteral("0x") + QString::number(std::uint32_t(code), 16).toUpper();
}

QString MissingEntryPointText(const char *entryPoint)
{
    const k4::EntryInfo *entry = k4::FindEntry(entryPoint);
    // Where the binding also looks for decorated names, the message says which.
    if (entry && k4::ExportNames(*entry).size() > 1)
        return QStringLiteral("The communication library has no entry point %1 (looked for %2).")
            .arg(QString::fromLatin1(entryPoint), NamesLookedFor(*entry));
    return QStringLiteral("The communication library has no entry point %1.")
        .arg(QString::fromLatin1(entryPoint));
}

QString CallResultText(const CallResult &result)
{
    switch (result.state()) {
    case CallResult::State::Missing:
        return MissingEntryPointText(result.missingEntryPoint());
    case CallResult::State::NotCompleted:
        return QString::fromStdString(result.reason());
    case CallResult::State::Returned:
        break;
    }
    return QStringLiteral("%1 (%2)").arg(result.code()).arg(ResultCodeTitle(result.code()));
}

ResultReporting::ResultReporting(CommunicationLibrary &library, MessagePresenter &presenter)
    : m_library(library)
    , m_presenter(presenter)
{
}

std::optional<std::int32_t> ResultReporting::store(const CallResult &result)
{
    if (!result.returned()) {
        m_presenter.showWithApplicationTitle(k4::CallResultText(result));
        return std::nullopt;
    }
    // Reached only with a code; a missing entry point or an unfinished call leaves the previous
    // last result standing.
    m_lastResult = result.code();
    return result.code();
}

bool ResultReporting::succeeded(const CallResult &result,
                                std::span<const std::int32_t> successCodes)
{
    const auto code = store(result);
    // store has already shown its box here, so reporting again would give a second one for the
    // same call.
    if (!code)
        return false;
    if (std::find(successCodes.begin(), successCodes.end(), *code) != successCodes.end())
        return true;
    ReportLibraryError(*code);
    return false;
}

k4::ErrorTextLookup LookUpErrorText(CommunicationLibrary &library, std::int32_t code)
{
    k4::ErrorTextBuffer errorBuffer{};
    const CallResult lookup =
        library.GetErrorMessage_ex6(code, errorBuffer.offered, errorBuffer.data());
    if (!lookup.returned())
        return {lookup, k4::CallResultText(lookup)};
    return {lookup, k4::TextBeforeFirstZero(k4::BufferToText(errorBuffer, 200))};
}

QString ShownErrorText(const ErrorTextLookup &lookup)
{
    // A lookup that did not complete says why, on one line.
    if (!lookup.lookup.returned())
        return lookup.text.simplified();
    // A text wins over the lookup's own code; the reasons below are used only when the text is
    // empty.
    if (!lookup.text.isEmpty())
        return lookup.text;
    const EntryInfo &entry = Info(Entry::GetErrorMessage_ex6);
    if (!entry.succeeded(lookup.lookup.code()))
        return QStringLiteral("(its text could not be read: %1 gave %2)")
            .arg(NameText(entry.name), ResultCodeTitle(lookup.lookup.code()));
    return QStringLiteral("(the library gives no text for it)");
}

FailureSummary SummarizeFailure(CommunicationLibrary &library, std::int32_t code)
{
    const ErrorTextLookup error = LookUpErrorText(library, code);
    return {ResultCodeTitle(code), ShownErrorText(error), error.lookup};
}

void ResultReporting::ReportLibraryError(std::int32_t code)
{
    const QString title = k4::ResultCodeTitle(code);
    const k4::ErrorTextLookup error = k4::LookUpErrorText(m_library, code);
    // The lookup's code replaces the failing one, which stays visible in the box's title. A lookup
    // without a code leaves the stored result as it was.
    if (error.lookup.returned())
        m_lastResult = error.lookup.code();
    m_presenter.showMessage(title, error.text);
}

} // namespace k4
