/*
 * Builds the names to look up for an entry: `f` with 8 argument bytes gives f, _f@8, f@8.
 */
#include "ExportNames.h"

namespace k4 {

std::vector<std::string> ExportNames(const EntryInfo &entry, bool decorated)
{
    const std::string plain(entry.name);
    if (!decorated)
        return {plain};
    const std::string bytes = std::to_string(StackBytes(entry));
    return {plain, '_' + plain + '@' + bytes, plain + '@' + bytes};
}

} // namespace k4
