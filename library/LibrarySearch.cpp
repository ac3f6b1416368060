#include "LibrarySearch.h"

#include "NativeLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace k4 {

namespace {

// Whether anything lies at the path: a file, a link (even one to nothing) or a folder. What the
// operator put there is the library meant, and one that cannot be loaded is told, not skipped.
bool Taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

LibrarySearch LibrarySearch::forProgram(const QString &executableFolder, bool simulator)
{
    // The system's path stays off here, so that a real library cannot be loaded in the simulator's
    // place.
    if (simulator)
        return {simulatorFolders(executableFolder), false};
    return {searchFolders(executableFolder), true};
}

LibrarySearch LibrarySearch::forFile(const QString &path)
{
    // A bare name would be looked up on the system's search path instead.
    return {{}, false, QFileInfo(path).absoluteFilePath()};
}

QString LibrarySearch::fileName()
{
#if defined(_WIN32)
    return QStringLiteral("Velmora6.dll");
#else
    return QStringLiteral("libVelmora6.so");
#endif
}

QStringList LibrarySearch::searchFolders(const QString &executableFolder)
{
    const QDir folder(executableFolder);
    return {folder.absolutePath(),
            QDir::cleanPath(folder.absoluteFilePath(QStringLiteral("../lib")))};
}

QStringList LibrarySearch::simulatorFolders(const QString &executableFolder)
{
    // Beside the executable (a build, the Windows folder), and in an installed K4 Test's own
    // folder of lib/, which is no folder of the system's library search.
    const QDir folder(executableFolder);
    return {folder.absoluteFilePath(QStringLiteral("simulator")),
            QDir::cleanPath(folder.absoluteFilePath(QStringLiteral("../lib/k4test/simulator")))};
}

LibrarySearch::Found LibrarySearch::find() const
{
    if (!file.isEmpty())
        return {file, {}};
    std::vector<Place> places;
    for (const QString &folder : folders)
        places.push_back({folder, {}, false});
    if (systemSearchPath) {
        const std::vector<Place> system = systemPlaces();
        places.insert(places.end(), system.begin(), system.end());
    }
    Found found;
    QStringList seen;
    for (const Place &place : places) {
        if (!place.passedOver.isEmpty()) {
            found.searched << place.passedOver;
            continue;
        }
        const QString shown = QDir::toNativeSeparators(place.folder);
        if (QDir::isRelativePath(place.folder)) {
            found.searched << QStringLiteral("(%1 passed over: a relative folder names one in the "
                                             "working directory)")
                                  .arg(shown);
            continue;
        }
        const QString folder = QDir::cleanPath(place.folder);
        if (seen.contains(folder))
            continue;
        seen << folder;
        found.searched << shown;
        const QString path = QDir(folder).absoluteFilePath(fileName());
        if (!Taken(path))
            continue;
        if (place.shared &&
            NativeLibrary::ofAnotherArchitecture(QFile::encodeName(path).toStdString())) {
            found.searched << QStringLiteral("(%1 passed over: a library of another architecture)")
                                  .arg(QDir::toNativeSeparators(path));
            continue;
        }
        found.file = path;
        return found;
    }
    return found;
}

QString LibrarySearch::failureText(const QString &found, const QString &reason) const
{
    if (!found.isEmpty()) {
        QString text = QStringLiteral("The communication library %1 could not be loaded: %2")
                           .arg(QDir::toNativeSeparators(found), reason);
        if (!text.endsWith(u'.'))
            text += u'.';
        if (file.isEmpty())
            text += QStringLiteral("\n\nThe search ends at the first file found: no other file "
                                   "was loaded in its place.");
        return text;
    }
    return QStringLiteral("The communication library %1 could not be loaded: it was found in "
                          "none of the folders searched.\n\nSearched:\n%2")
        .arg(fileName(), find().searched.join(u'\n'));
}

} // namespace k4
