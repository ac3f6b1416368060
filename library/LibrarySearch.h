#pragma once

#include <QString>
#include <QStringList>

namespace k4 {

// Where the tool looks for the communication library, for every front end and both places the
// library can run: its own folders in order, then (for the real library) the system's search.
// A file of the tool's own folders is loaded whatever the working directory; the working
// directory is never searched as such, so a file that the system's search found there is refused.
struct LibrarySearch {
    QStringList folders{};
    bool systemSearchPath = true;
    // One file that the user named (k4call --library): that file alone, by its full path.
    QString file{};

    // The real library's search from the executable's folder, or the simulated controller's own
    // folders without the system's search path.
    static LibrarySearch forProgram(const QString &executableFolder, bool simulator);
    static LibrarySearch forFile(const QString &path);

    // libVelmora6.so, or Velmora6.dll on Windows.
    static QString fileName();
    // The executable's folder, then the library folder of an installed K4 Test beside it.
    static QStringList searchFolders(const QString &executableFolder);
    // The folders of the simulated controller: simulator/ beside the executable, then
    // lib/k4test/simulator/ of an installed K4 Test; never one where the real library is
    // looked for.
    static QStringList simulatorFolders(const QString &executableFolder);

    // The files that exist in the folders, in order (relative folders skipped: they would be
    // taken from the working directory); or the file named.
    QStringList candidates() const;
    // Whether a file that the system's search found by name may be loaded: not from the
    // working directory, which a search path with an empty or relative entry can reach.
    static bool acceptsFoundByName(const QString &file);
    // The text that explains a failed search: the file and the folders searched.
    QString failureText() const;
};

} // namespace k4
