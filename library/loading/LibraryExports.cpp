/*
 * Reports where a loaded library came from and under which names its entry points were found, and
 * turns such names into JSON or message text. The concrete type behind the interface decides whose
 * path and names are given.
 */
#include "LibraryExports.h"

#include "HostClient.h"
#include "LibraryBinding.h"
#include "NameText.h"
#include "NativeLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace k4 {

std::optional<LibraryExports> ExportsOf(const CommunicationLibrary &library)
{
    // A LibraryBinding is itself a NativeLibrary, so it is asked first: the last test would match
    // it too and give loadedFile() instead of the path the search found.
    if (const auto *binding = dynamic_cast<const LibraryBinding *>(&library))
        return LibraryExports{binding->path(), binding->exportNames()};
    if (const auto *client = dynamic_cast<const HostClient *>(&library))
        return LibraryExports{client->path(), client->exportNames()};
    if (const auto *native = dynamic_cast<const NativeLibrary *>(&library)) {
#if defined(_WIN32)
        const QString file = QString::fromStdString(native->loadedFile());
#else
        const QString file = QFile::decodeName(QByteArray::fromStdString(native->loadedFile()));
#endif
        return LibraryExports{QFileInfo(file).absoluteFilePath(), native->exportNames()};
    }
    return std::nullopt;
}

QJsonObject ExportNamesObject(const k4::FoundExports &names)
{
    QJsonObject object;
    for (const k4::EntryInfo &entry : k4::kEntries) {
        const std::string &name = names[std::size_t(entry.entry)];
        object.insert(k4::NameText(entry.name), name.empty()
                                                    ? QJsonValue(QJsonValue::Null)
                                                    : QJsonValue(QString::fromStdString(name)));
    }
    return object;
}

QString NamesLookedFor(const k4::EntryInfo &entry)
{
    QStringList names;
    for (const std::string &name : k4::ExportNames(entry))
        names << QString::fromStdString(name);
    // ExportNames() gives at least the plain name, so there is a last one to take. One name stands
    // alone; f, _f@8 and f@8 become "f, _f@8 or f@8".
    const QString last = names.takeLast();
    return names.isEmpty() ? last : QStringLiteral("%1 or %2").arg(names.join(u", "), last);
}

} // namespace k4
