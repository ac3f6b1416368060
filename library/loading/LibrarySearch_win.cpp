// The system's part of the library search on Windows, in the order of the system's own safe
// search (the application's folder is the tool's first own folder): the system folder, the
// 16-bit system folder, the Windows folder, then the entries of PATH. The current directory,
// which the system's search would take before PATH, is never one of them.
#include "LibrarySearch.h"

#include <QDir>

#include <windows.h>

namespace k4 {

namespace {

QString Folder(UINT(WINAPI *get)(LPWSTR, UINT))
{
    wchar_t path[MAX_PATH] = {};
    const UINT length = get(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return QDir::fromNativeSeparators(QString::fromWCharArray(path, int(length)));
}

} // namespace

std::vector<LibrarySearch::Place> LibrarySearch::systemPlaces()
{
    std::vector<Place> places;
    const QString system = Folder(GetSystemDirectoryW);
    const QString windows = Folder(GetWindowsDirectoryW);
    if (!system.isEmpty())
        places.push_back({system, {}, true});
    if (!windows.isEmpty()) {
        places.push_back({windows + QStringLiteral("/System"), {}, true});
        places.push_back({windows, {}, true});
    }
    const std::vector<Place> path = searchPathPlaces();
    places.insert(places.end(), path.begin(), path.end());
    return places;
}

} // namespace k4
