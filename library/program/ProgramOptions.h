#pragma once

#include <QString>

class QCommandLineParser;

namespace k4 {

// What a program's usage says and how it refuses a wrong command line.
struct ProgramUsage {
    QString name;        // "k4test": the usage's and every message's program name
    QString description; // the usage's first paragraph
    int wrongUsageStatus = 1;
    QString moreHelp; // printed by --help after the options (k4call: its entry points)
    // Not null: "--help WORD" prints what it gives for the first positional word instead of the
    // usage, or refuses the word with the `error` it sets (k4call: an entry point's parameters).
    QString (*topicHelp)(const QString &word, QString &error) = nullptr;
    // A program with windows accepts Qt's own options (-platform, -style, ...) and leaves them
    // to its application object, which takes them out of argv.
    bool windowed = false;
};

// Reads the command line of one of our programs into `parser`, which holds the program's own
// options and positional arguments, adding --help and --version. It needs no application object
// (it makes a QCoreApplication of its own while it reads when there is none), so that it is
// called before the QApplication, which needs a display: --help prints the usage and --version
// "name version", both on standard output, and end the process with status 0; an unknown option
// or a missing value prints "name: what is wrong" on standard error and ends it with
// `wrongUsageStatus`. Returns when the program is to run.
void ReadProgramOptions(QCommandLineParser &parser, const ProgramUsage &usage, int &argc,
                        char *argv[]);

} // namespace k4
