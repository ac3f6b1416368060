#pragma once

#include "LibrarySearch.h"
#include "NativeLibrary.h"

#include <QString>

#include <memory>

namespace k4 {

// The real library bound at run time in this process, found by the tool's search rules.
class LibraryBinding final : public NativeLibrary {
public:
    struct Outcome {
        std::unique_ptr<LibraryBinding> binding; // null when no library could be loaded
        QString failure;                         // then: why, as the search says it
    };

    // Loads the file that the search finds, by its whole path; one that cannot be loaded ends
    // the search, and the failure gives the loader's reason.
    static Outcome load(const LibrarySearch &search);

    // The file that was loaded.
    QString path() const { return m_path; }

private:
    LibraryBinding(NativeLibrary &&loaded, QString path);

    QString m_path;
};

} // namespace k4
