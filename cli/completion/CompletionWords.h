#pragma once

// The words that complete a k4call command line, read from the text of `k4call --help`: its
// options, and for each entry point of the description its parameters with the short name and
// the names of a code that k4call also takes. The bash completion is made of them at build time
// and the prompt completes with them, so the two offer the same words. Plain C++.

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

struct HelpOption {
    std::string name;
    // The value's name in the help (<file>), empty for an option without a value.
    std::string value;
};

// The options of QCommandLineParser's help: in the block after "Options:", each line that
// begins with two blanks and a dash names the option, its aliases and its value
// ("  -h, --help", "  --script <file>   Make the calls ...").
std::vector<HelpOption> OptionsOfHelp(std::istream &help);

// What the help says of a parameter beyond its name: "blockNumber(bn)=S16",
// "dataTypeCode(dtc)=U8 (or BYTE, WORD, DWORD)".
struct ParameterWords {
    std::string name;
    std::string shortName;              // empty where the parameter has none
    std::vector<std::string> codeNames; // the names a code also takes
};

struct EntryWords {
    std::string name;
    std::vector<ParameterWords> parameters; // in the order of the description
};

// Every entry point of the description with the words of its line in the help's list of entry
// points ("  db_read_ex6  blockNumber(bn)=S16 ..."); false, with `error` saying where, when the
// help does not describe an entry's parameters in their order.
bool EntryWordsOfHelp(const std::vector<std::string> &helpLines, std::vector<EntryWords> &entries,
                      std::string &error);

// What completes the last word of a prompt line (the text before the cursor): the candidates
// that replace the line from `start` on, and what follows a single candidate (a blank, or
// nothing after "name=").
struct Completion {
    std::size_t start = 0;
    std::vector<std::string> candidates;
    std::string_view after; // a literal
};

// A line is `help ENTRY`, one of `commands` (help first), or a call: an entry point (its name or
// a beginning that only it has), then name=value words, after any --every MS and --count N. It
// completes the entry points (and the commands) as the first word, the parameters not yet given
// by their names and short names (with "=") after an entry, and the names of a code after
// "name=" in any case, as k4call takes them.
Completion CompletePromptLine(const std::vector<EntryWords> &entries,
                              const std::vector<std::string> &commands, std::string_view line);
