// The system's part of the library search on Linux: the entries of LD_LIBRARY_PATH, then the
// folders that the loader's cache is made of (/etc/ld.so.conf and what it includes), then the
// loader's own trusted folders. The configuration is read rather than the binary cache: it names
// the folders that the failure text can list, and it is what the cache is made from.
#include "LibrarySearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace k4 {

namespace {

// Nested includes beyond this are a loop.
constexpr int kDeepestInclude = 8;

void ReadConfiguration(const QString &path, int depth, QStringList &folders)
{
    QFile file(path);
    if (depth > kDeepestInclude || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        QString line = QString::fromLocal8Bit(file.readLine());
        line = line.left(line.indexOf(u'#')).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (words.first() == u"include") {
            for (const QString &pattern : words.mid(1)) {
                // A relative pattern is taken from the including file's folder, as ldconfig does.
                const QFileInfo glob(QFileInfo(path).dir(), pattern);
                const QDir folder = glob.dir();
                const QStringList names =
                    folder.entryList({glob.fileName()}, QDir::Files, QDir::Name);
                for (const QString &name : names)
                    ReadConfiguration(folder.filePath(name), depth + 1, folders);
            }
        } else if (words.first() != u"hwcap") {
            folders << line; // ldconfig itself ignores a relative one, and so does find()
        }
    }
}

} // namespace

std::vector<LibrarySearch::Place> LibrarySearch::systemPlaces()
{
    std::vector<Place> places = searchPathPlaces();
    QStringList folders;
    ReadConfiguration(QStringLiteral("/etc/ld.so.conf"), 0, folders);
#if defined(K4_LIBRARY_ARCHITECTURE)
    folders << QStringLiteral("/lib/" K4_LIBRARY_ARCHITECTURE)
            << QStringLiteral("/usr/lib/" K4_LIBRARY_ARCHITECTURE);
#elif defined(__LP64__)
    folders << QStringLiteral("/lib64") << QStringLiteral("/usr/lib64");
#endif
    folders << QStringLiteral("/lib") << QStringLiteral("/usr/lib");
    for (const QString &folder : folders) {
        if (!QDir::isRelativePath(folder))
            places.push_back({folder, {}, true});
    }
    return places;
}

} // namespace k4
