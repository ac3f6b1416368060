#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

namespace k4 {

// Where the tool looks for the communication library, for every front end and both places the
// library can run. The tool picks the file itself and the loader is only ever handed a whole
// path, so that no search by name can reach the working directory: its own folders in order,
// then (for the real library) the absolute entries of the system's library search path and the
// system's own folders. The first file found ends the search, loaded or not.
struct LibrarySearch {
    QStringList folders{};
    bool systemSearchPath = true;
    // One file that the user named (k4call --library): that file alone, by its full path.
    QString file{};

    // One place of the search in its order: a folder, or an entry of the system's search path
    // passed over, with why (as the failure text lists it).
    struct Place {
        QString folder;
        QString passedOver;
        // A folder that programs of another architecture share (the system's search path and
        // folders): a library of another architecture there is passed over, as the loader does.
        bool shared = false;
    };
    struct Found {
        QString file; // empty when there is none
        // The places looked at up to the file, with the files passed over.
        QStringList searched;
    };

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
    // After the tool's own folders: the system's search path and folders, per platform
    // (LibrarySearch_unix.cpp, LibrarySearch_win.cpp).
    static std::vector<Place> systemPlaces();

    // The library search path's variable (LD_LIBRARY_PATH; PATH on Windows) and its entries
    // as the loader reads them: colons and semicolons part them, an empty variable has none
    // (on Windows semicolons, and an entry's quotes are taken off).
    static QString searchPathVariable();
    static QStringList searchPathEntries();
    // Those entries as places of the search: an empty or relative one passed over, as it would
    // name the working directory.
    static std::vector<Place> searchPathPlaces();
    // The environment of the library host: this process's, with only the absolute entries of
    // the library search path, so that the loader cannot take a dependency of the library (or
    // of the host) from the working directory either.
    static QProcessEnvironment hostEnvironment();

    // The file to load: the first one found (or the file named); relative folders are passed
    // over, as they would be taken from the working directory.
    Found find() const;
    // Why no library was loaded: none was found (the places searched), or `found` could not be
    // loaded for `reason`, the loader's own words.
    QString failureText(const QString &found = {}, const QString &reason = {}) const;
};

} // namespace k4
