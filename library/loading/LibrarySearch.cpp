/*
 * Decides which library file a program loads. A search holds either one named file or a list of
 * folders, which the system's places may follow; find() walks them in order, ends at the first
 * match it does not pass over, and notes where it looked and what it skipped. failureText() makes
 * the operator's message from those notes or from the loader's reason. Relative folders are passed
 * over, so that the working directory does not pick the library, and hostEnvironment() drops them
 * from the search path variable as well.
 */
#include "LibrarySearch.h"

#include "NativeLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace k4 {

namespace {

// Whether anything lies at the path: a file, a link (even one to nothing) or a folder. What the
// operator put there is the library meant, and one that cannot be loaded is told, not skipped.
bool Taken(const QString &path)
{
    // exists() follows a link and is false for one whose target is gone; isSymLink() still sees
    // that link.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

LibrarySearch LibrarySearch::forProgram(const QString &executableFolder, bool simulator)
{
    // The simulator has the same file name as the real library, so the system's places stay out: a
    // missing simulator fails instead of ending in a real library.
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
    // For /opt/k4/bin these are /opt/k4/bin and /opt/k4/lib, in that order.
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

QString LibrarySearch::searchPathVariable()
{
#if defined(_WIN32)
    return QStringLiteral("PATH");
#else
    return QStringLiteral("LD_LIBRARY_PATH");
#endif
}

QStringList LibrarySearch::searchPathEntries()
{
    const QString value = qEnvironmentVariable(qPrintable(searchPathVariable()));
    if (value.isEmpty())
        return {};
#if defined(_WIN32)
    QStringList entries = value.split(u';');
    for (QString &entry : entries) {
        // With its quotes an entry would count as a relative folder and be passed over. The size
        // test keeps a lone quote from serving as both the opening and the closing one.
        if (entry.size() >= 2 && entry.startsWith(u'"') && entry.endsWith(u'"'))
            entry = entry.mid(1, entry.size() - 2);
    }
    return entries;
#else
    // The loader on Linux takes both separators. Empty parts are kept, "/a::/b" giving three
    // entries, because an empty one means the working directory and has to be told.
    return value.split(QRegularExpression(QStringLiteral("[:;]")));
#endif
}

std::vector<LibrarySearch::Place> LibrarySearch::searchPathPlaces()
{
    std::vector<Place> places;
    for (const QString &entry : searchPathEntries()) {
        // A place passed over has no folder, only the text for the list of places searched; a
        // usable one is marked shared, which lets find() skip a library of another architecture
        // there.
        if (entry.isEmpty())
            places.push_back({{},
                              QStringLiteral("(empty entry of %1 passed over: it names the "
                                             "working directory)")
                                  .arg(searchPathVariable())});
        else if (QDir::isRelativePath(entry))
            places.push_back({{},
                              QStringLiteral("(entry %1 of %2 passed over: a relative folder "
                                             "names one in the working directory)")
                                  .arg(entry, searchPathVariable())});
        else
            places.push_back({entry, {}, true});
    }
    return places;
}

QProcessEnvironment LibrarySearch::hostEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString name = searchPathVariable();
    if (!environment.contains(name))
        return environment;
    QStringList kept = searchPathEntries();
    // An empty entry counts as relative too, so "/a::b:/c" becomes "/a:/c".
    kept.removeIf([](const QString &entry) { return QDir::isRelativePath(entry); });
    if (kept.isEmpty())
        environment.remove(name);
    else
        environment.insert(name, kept.join(QDir::listSeparator()));
    return environment;
}

LibrarySearch::Found LibrarySearch::find() const
{
    // A file named outright is not looked for on disk here: if it is missing, that shows when it
    // is loaded.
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
        // Cleaned before the comparison, so that "/usr/lib/" and "/usr/lib" count as one folder
        // and are listed once.
        const QString folder = QDir::cleanPath(place.folder);
        if (seen.contains(folder))
            continue;
        seen << folder;
        found.searched << shown;
        const QString path = QDir(folder).absoluteFilePath(fileName());
        if (!Taken(path))
            continue;
        // Only in shared folders is a foreign architecture skipped; in the program's own folders
        // such a file ends the search, and its failure to load is reported.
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
        // Left out for a file named outright, where no search took place.
        if (file.isEmpty())
            text += QStringLiteral("\n\nThe search ends at the first file found: no other file "
                                   "was loaded in its place.");
        return text;
    }
    // The search runs again here just for its list of places.
    return QStringLiteral("The communication library %1 could not be loaded: it was found in "
                          "none of the folders searched.\n\nSearched:\n%2")
        .arg(fileName(), find().searched.join(u'\n'));
}

} // namespace k4
