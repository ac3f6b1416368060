#include "LibraryBinding.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

QString LibraryBinding::fileName()
{
#if defined(_WIN32)
    return QStringLiteral("Velmora6.dll");
#else
    return QStringLiteral("libVelmora6.so");
#endif
}

QStringList LibraryBinding::searchFolders(const QString &executableFolder)
{
    const QDir folder(executableFolder);
    return {folder.absolutePath(),
            QDir::cleanPath(folder.absoluteFilePath(QStringLiteral("../lib")))};
}

QStringList LibraryBinding::simulatorFolders(const QString &executableFolder)
{
    // Beside the executable (a build, the Windows folder), and in an installed K4 Test's own
    // folder of lib/, which is no folder of the system's library search.
    const QDir folder(executableFolder);
    return {folder.absoluteFilePath(QStringLiteral("simulator")),
            QDir::cleanPath(folder.absoluteFilePath(QStringLiteral("../lib/k4test/simulator")))};
}

bool LibraryBinding::liesInWorkingDirectory(const QString &file)
{
    const QString folder = QFileInfo(file).absoluteDir().canonicalPath();
    return !folder.isEmpty() && folder == QDir::current().canonicalPath();
}

QStringList LibraryBinding::candidates(const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders) {
        if (QDir::isRelativePath(folder))
            continue; // a relative folder would be taken from the working directory
        const QString path = QDir(folder).absoluteFilePath(fileName());
        if (QFileInfo::exists(path))
            files << path;
    }
    return files;
}

QString LibraryBinding::failureText(const QStringList &folders, bool systemSearchPath)
{
    QStringList searched = folders;
    if (systemSearchPath)
        searched << QStringLiteral("the system's library search path");
    return QStringLiteral("The communication library %1 could not be loaded.\n\n"
                          "Searched:\n%2")
        .arg(fileName(), searched.join(u'\n'));
}

LibraryBinding::Outcome LibraryBinding::load(const QStringList &folders, bool systemSearchPath)
{
    for (const QString &path : candidates(folders)) {
        if (auto loaded = NativeLibrary::open(path.toStdString(), false))
            return {std::unique_ptr<LibraryBinding>(new LibraryBinding(std::move(*loaded), path)),
                    {}};
    }
    if (systemSearchPath) {
        if (auto loaded = NativeLibrary::open(fileName().toStdString(), true)) {
            const QString path = QString::fromStdString(loaded->loadedFile());
            // A search path with an empty or relative entry can reach the working directory.
            if (!liesInWorkingDirectory(path))
                return {
                    std::unique_ptr<LibraryBinding>(new LibraryBinding(std::move(*loaded), path)),
                    {}};
        }
    }
    return {nullptr, failureText(folders, systemSearchPath)};
}

LibraryBinding::LibraryBinding(NativeLibrary &&loaded, QString path)
    : NativeLibrary(std::move(loaded))
    , m_path(std::move(path))
{
}
