/*
 * Reports under which name the loaded library exports each entry point, as aligned text or as one
 * compact JSON object. Both forms are built as one string and written at the end, so the result
 * covers the listing and its output together.
 */
#include "LibraryInfo.h"

#include "NameText.h"
#include "TerminalText.h"

#include <QDir>
#include <QJsonDocument>

#include <algorithm>

QCommandLineOption LibraryInfoOption()
{
    return {QStringLiteral("library-info"),
            QStringLiteral("List the library's file and the name under which it exports each "
                           "entry point (plain, _name@N or name@N); status 1 when it lacks "
                           "one.")};
}

bool PrintLibraryInfo(const std::optional<k4::LibraryExports> &exports, bool json, std::FILE *out)
{
    QString text;
    int found = 0;
    if (exports) {
        // An empty name marks an entry point that the library lacks.
        found = int(std::count_if(exports->names.begin(), exports->names.end(),
                                  [](const std::string &name) { return !name.empty(); }));
    }
    // Comes before the JSON case, so this sentence is printed as plain text even with `json`. The
    // count stays 0, which makes the result false.
    if (!exports) {
        text = QStringLiteral("The library was not loaded from a file.\n");
    } else if (json) {
        const QJsonObject object{
            {QStringLiteral("library"), QDir::toNativeSeparators(exports->file)},
            {QStringLiteral("exportNames"), k4::ExportNamesObject(exports->names)}};
        text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n';
    } else {
        std::size_t widest = 0;
        for (const k4::EntryInfo &entry : k4::kEntries)
            widest = std::max(widest, entry.name.size());
        // A file name may hold anything but a slash.
        text = QStringLiteral("Library: %1\n")
                   .arg(k4::TerminalText(QDir::toNativeSeparators(exports->file), u"    "));
        for (const k4::EntryInfo &entry : k4::kEntries) {
            // The names are indexed by the entry's enum value and not by its place in the loop, so
            // the array must keep the order of that enum.
            const std::string &name = exports->names[std::size_t(entry.entry)];
            text += QStringLiteral("  %1  %2\n")
                        .arg(k4::NameText(entry.name), -int(widest))
                        .arg(name.empty() ? QStringLiteral("missing (looked for %1)")
                                                .arg(k4::NamesLookedFor(entry))
                                          : QString::fromStdString(name));
        }
        text += QStringLiteral("%1 of %2 entry points found.\n").arg(found).arg(k4::kEntryCount);
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    // Flushing here brings a failed write of buffered text to light while it can still change the
    // result: false can mean a missing entry point or output that did not get out.
    return std::fflush(out) == 0 && found == int(k4::kEntryCount);
}
