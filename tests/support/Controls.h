#pragma once

#include <QWidget>

// The control of the given name and kind inside a window; ends the run when it is missing.
template <typename T> T &Control(QWidget &window, const char *name)
{
    auto *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return *found;
}
