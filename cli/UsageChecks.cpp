/*
 * Looks for two kinds of mistake in a command line that is already parsed and words the refusal,
 * an empty string meaning that there is none. One check compares the values given to options with
 * the spellings of the known options. The other collects the modes given and needs at least two to
 * object.
 */
#include "UsageChecks.h"

#include <QCommandLineParser>

namespace {

// What an option's value is, as its refusal names it; else the help's name of it.
QString WhatItTakes(const QCommandLineOption &option)
{
    struct Taken {
        const char *option, *what;
    };
    static const Taken kTaken[] = {
        {"stats", "a trace file"},
        {"replay", "a trace file"},
        {"script", "a script file"},
        {"trace", "a file to append to"},
        {"library", "a library file"},
        {"timeout", "a number of seconds"},
        {"every", "a number of milliseconds"},
        {"count", "a number of calls"},
        {"ignore", "output names"},
        {"show", "values or changes"},
    };
    // The table is keyed by the last of the option's names, which is also the one that the
    // refusals print.
    const QString name = option.names().constLast();
    for (const Taken &taken : kTaken) {
        if (name == QLatin1StringView(taken.option))
            return QString::fromLatin1(taken.what);
    }
    return QStringLiteral("a value (<%1>)").arg(option.valueName());
}

} // namespace

QString OptionTakenAsValue(const QCommandLineParser &parser,
                           const QList<QCommandLineOption> &options)
{
    QStringList known{QStringLiteral("-h"), QStringLiteral("-?"), QStringLiteral("-v"),
                      QStringLiteral("--help"), QStringLiteral("--version")};
    for (const QCommandLineOption &option : options) {
        // A name of one character is known with one dash, a longer one with two, as they are
        // typed.
        for (const QString &name : option.names())
            known.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    }
    for (const QCommandLineOption &option : options) {
        if (option.valueName().isEmpty() || !parser.isSet(option))
            continue;
        for (const QString &value : parser.values(option)) {
            // Only the part before the first = counts, so a value of --count=5 is still recognised
            // as --count.
            const QString word = value.section(u'=', 0, 0);
            if (known.contains(word))
                return QStringLiteral("--%1 takes %2; %3 is an option")
                    .arg(option.names().constLast(), WhatItTakes(option), word);
        }
    }
    return {};
}

QString ModesThatExclude(const QCommandLineParser &parser, const QList<QCommandLineOption> &modes,
                         bool call)
{
    QStringList given;
    if (call)
        given.append(QStringLiteral("a call"));
    for (const QCommandLineOption &mode : modes) {
        if (parser.isSet(mode))
            given.append(QStringLiteral("--") + mode.names().constLast());
    }
    if (given.size() < 2)
        return {};
    // With three or more given only the first two are named, and a call comes before the modes.
    return QStringLiteral("%1 and %2 exclude each other").arg(given[0], given[1]);
}
