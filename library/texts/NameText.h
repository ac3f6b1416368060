#pragma once

#include <QString>

#include <string_view>

namespace k4 {

// A name of the entry points' description (an entry point, a parameter) as text.
inline QString NameText(std::string_view name)
{
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace k4
