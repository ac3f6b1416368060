#pragma once

#include <QString>

// How the library host's client names a crash of the library and an end from outside, on each
// platform, as the tests expect them in a box or on standard error.
#if defined(_WIN32)
inline const QString kCrash = QStringLiteral("access violation, 0xC0000005");
inline const QString kKilled = QStringLiteral("exit status 1");
#else
inline const QString kCrash = QStringLiteral("segmentation fault");
inline const QString kKilled = QStringLiteral("killed");
#endif
