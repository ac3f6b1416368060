/*
 * Joins the search to the loader: the file found is opened and moved into a binding, or the
 * outcome carries a null binding and the failure text.
 */
#include "LibraryBinding.h"

#include <QDir>

#include <utility>

namespace k4 {

LibraryBinding::Outcome LibraryBinding::load(const LibrarySearch &search)
{
    const QString path = search.find().file;
    if (path.isEmpty())
        return {nullptr, search.failureText()};
    std::string why;
    // The constructor is private, so std::make_unique could not call it.
    if (auto loaded = NativeLibrary::open(QDir::toNativeSeparators(path).toStdString(), why))
        return {std::unique_ptr<LibraryBinding>(new LibraryBinding(std::move(*loaded), path)), {}};
    return {nullptr, search.failureText(path, QString::fromStdString(why))};
}

LibraryBinding::LibraryBinding(NativeLibrary &&loaded, QString path)
    : NativeLibrary(std::move(loaded))
    , m_path(std::move(path))
{
}

} // namespace k4
