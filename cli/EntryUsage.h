#pragma once

#include <QString>
#include <QStringView>

// Where k4call's user finds the entry points, said with a word that names none.
inline constexpr QStringView kEntriesListed = u"--help lists them";

// The entry points with their parameters, for --help.
QString EntryUsage();
// "--help ENTRY": the entry's parameters, each with what k4call passes when it is not given (its
// profile's default, as the dialogs start); `error` set for a word that names no one entry.
QString EntryHelp(const QString &word, QString &error);
