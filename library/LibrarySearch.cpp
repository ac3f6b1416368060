/*
 * Decides where the communication library is looked for and words the message when it is not
 * found. A search is either one given file or a list of folders, with the system's search path as
 * an optional last step. candidates() turns it into paths to try in order, and
 * acceptsFoundByName() judges what the system found.
 */
#include "LibrarySearch.h"

#include <QDir>
#include <QFileInfo>

namespace k4 {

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

QStringList LibrarySearch::candidates() const
{
    // A given file is returned without a check that it exists, so a wrong path shows up as a
    // failed load that names it.
    if (!file.isEmpty())
        return {file};
    QStringList files;
    for (const QString &folder : folders) {
        // A relative folder would depend on the working directory.
        if (QDir::isRelativePath(folder))
            continue;
        const QString path = QDir(folder).absoluteFilePath(fileName());
        if (QFileInfo::exists(path))
            files << path;
    }
    return files;
}

bool LibrarySearch::acceptsFoundByName(const QString &file)
{
    // Canonical paths resolve symbolic links, so the working directory is recognised under another
    // name too. A folder that cannot be resolved gives an empty path and is accepted.
    const QString folder = QFileInfo(file).absoluteDir().canonicalPath();
    return folder.isEmpty() || folder != QDir::current().canonicalPath();
}

QString LibrarySearch::failureText() const
{
    if (!file.isEmpty())
        return QStringLiteral("The communication library %1 could not be loaded.")
            .arg(QDir::toNativeSeparators(file));
    QStringList searched = folders;
    if (systemSearchPath)
        searched << QStringLiteral("the system's library search path");
    return QStringLiteral("The communication library %1 could not be loaded.\n\n"
                          "Searched:\n%2")
        .arg(fileName(), searched.join(u'\n'));
}

} // namespace k4
