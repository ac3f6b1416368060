/*
 * Loads the communication library into this process: the first candidate file that opens wins, and
 * the system's search path is tried only after them.
 */
#include "LibraryBinding.h"

#include <QDir>

#include <utility>

namespace k4 {

LibraryBinding::Outcome LibraryBinding::load(const LibrarySearch &search)
{
    for (const QString &path : search.candidates()) {
        if (auto loaded = NativeLibrary::open(QDir::toNativeSeparators(path).toStdString(), false))
            return {std::unique_ptr<LibraryBinding>(new LibraryBinding(std::move(*loaded), path)),
                    {}};
    }
    if (search.systemSearchPath) {
        if (auto loaded = NativeLibrary::open(LibrarySearch::fileName().toStdString(), true)) {
            // Only the loaded library can tell which file the system chose, so the check of its
            // folder comes after loading; a refused one falls through to the failure text.
            const QString path = QString::fromStdString(loaded->loadedFile());
            if (LibrarySearch::acceptsFoundByName(path))
                return {
                    std::unique_ptr<LibraryBinding>(new LibraryBinding(std::move(*loaded), path)),
                    {}};
        }
    }
    return {nullptr, search.failureText()};
}

LibraryBinding::LibraryBinding(NativeLibrary &&loaded, QString path)
    : NativeLibrary(std::move(loaded))
    , m_path(std::move(path))
{
}

} // namespace k4
