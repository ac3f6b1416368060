#pragma once

#include "NativeLibrary.h"

#include <QString>
#include <QStringList>

#include <memory>

// The real library bound at run time, found by the tool's search rules.
class LibraryBinding final : public NativeLibrary {
public:
    struct Outcome {
        std::unique_ptr<LibraryBinding> binding; // null when no library could be loaded
        QString failure;                         // then: the file and the folders searched
    };

    // libVelmora6.so, or Velmora6.dll on Windows.
    static QString fileName();
    // The executable's folder, then the library folder of an installed K4 Test beside it.
    static QStringList searchFolders(const QString &executableFolder);
    // The folders of the simulated controller: simulator/ beside the executable, then
    // lib/k4test/simulator/ of an installed K4 Test; never one where the real library is
    // looked for.
    static QStringList simulatorFolders(const QString &executableFolder);
    // Tries each folder in order, then (when asked) the system's library search path; never the
    // current working directory.
    static Outcome load(const QStringList &folders, bool systemSearchPath = true);

    // The search's parts, shared with the library host's client: the files that exist in the
    // folders, in order (relative folders skipped), whether a file the system found lies in the
    // working directory, and the text that explains a failed search.
    static QStringList candidates(const QStringList &folders);
    static bool liesInWorkingDirectory(const QString &file);
    static QString failureText(const QStringList &folders, bool systemSearchPath);

    // The file that was loaded.
    QString path() const { return m_path; }

private:
    LibraryBinding(NativeLibrary &&loaded, QString path);

    QString m_path;
};
