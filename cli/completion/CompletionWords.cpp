/*
 * Reads the words that can be completed from the help's text and picks those that fit a line being
 * typed. The reading goes by the description's entries and refuses help that departs from it, so
 * the two cannot drift apart unnoticed. Completing splits the line at blanks, takes the last word
 * as the one being typed and lets the words before it decide whether entries, commands, parameters
 * or code names are offered. It keeps no state between calls: the words read are handed in each
 * time.
 */
#include "CompletionWords.h"

#include "EntryPoints.h"

#include <algorithm>
#include <cctype>

namespace {

// The words of each parameter of `entry` from its line in the help's list of entry points; false,
// with `error` saying where, when the help does not describe the entry's parameters in their
// order.
bool ParameterWordsOfHelp(const std::vector<std::string> &help, const k4::EntryInfo &entry,
                          std::vector<ParameterWords> &words, std::string &error)
{
    // The two blanks after the name make it match whole: the line of db_read_ex6 does not pass for
    // that of db_read.
    const std::string start = "  " + std::string(entry.name) + "  ";
    const std::string *found = nullptr;
    for (const std::string &line : help) {
        // The search goes on after a match, so the last such line is the one read.
        if (line.rfind(start, 0) == 0)
            found = &line;
    }
    if (!found) {
        error = "no line for " + std::string(entry.name);
        return false;
    }
    // Starts on the second blank after the name, so that the first parameter is preceded by one
    // blank like those after it. For "  db_read_ex6  blockNumber" start has 15 characters and at
    // is 14.
    std::size_t at = start.size() - 1;
    const std::string &line = *found;
    // Moves `at` past the text only when it stands there, so a failed try leaves the place for the
    // next one. `at` must not exceed line.size(), or compare throws; hence the std::min at each
    // search below.
    const auto takes = [&](const std::string &text) {
        if (line.compare(at, text.size(), text) != 0)
            return false;
        at += text.size();
        return true;
    };
    words.clear();
    for (const k4::ParamInfo &param : entry.params) {
        ParameterWords parameter;
        parameter.name = param.name;
        if (!takes(' ' + std::string(param.name))) {
            error = std::string(entry.name) + ": no parameter " + std::string(param.name) +
                    " at column " + std::to_string(at + 1);
            return false;
        }
        if (takes("(")) {
            // Without a closing parenthesis the rest of the line becomes the short name, and the
            // check for = below then fails.
            const std::size_t end = line.find(')', at);
            parameter.shortName = line.substr(at, end - at);
            at = end == std::string::npos ? line.size() : end + 1;
        }
        if (!takes("=")) {
            error = std::string(entry.name) + ": no = after " + std::string(param.name);
            return false;
        }
        // Skips the type, such as S16, up to the next blank. That blank stays unread, since both "
        // (or " and the next parameter begin with it.
        at = std::min(line.find(' ', at), line.size());
        if (takes(" (or ")) {
            const std::size_t end = std::min(line.find(')', at), line.size());
            for (std::size_t name = at; name < end;) {
                const std::size_t comma = std::min(line.find(", ", name), end);
                parameter.codeNames.push_back(line.substr(name, comma - name));
                // Steps over the comma and blank; after the last name comma equals end, so this
                // passes end and the loop stops.
                name = comma + 2;
            }
            at = std::min(end + 1, line.size());
        }
        words.push_back(std::move(parameter));
    }
    // Text left over means that the help lists more than the description's parameters.
    if (at != line.size()) {
        error = std::string(entry.name) + ": more after its last parameter";
        return false;
    }
    return true;
}

bool Begins(std::string_view word, std::string_view beginning)
{
    return word.substr(0, beginning.size()) == beginning;
}

// The same, in any case, as k4call takes the names of a code.
bool BeginsInAnyCase(std::string_view word, std::string_view beginning)
{
    // The length is checked first because std::equal reads as many characters of word as beginning
    // has.
    return word.size() >= beginning.size() &&
           std::equal(beginning.begin(), beginning.end(), word.begin(), [](char a, char b) {
               // tolower is defined only for values of unsigned char and EOF, so a negative char
               // must be converted.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool IsBlank(char character)
{
    return character == ' ' || character == '\t';
}

// The entry that k4call takes for `word`: its whole name, or a beginning that only it has.
const EntryWords *EntryOf(const std::vector<EntryWords> &entries, std::string_view word)
{
    const EntryWords *found = nullptr;
    int count = 0;
    for (const EntryWords &entry : entries) {
        // A whole name wins at once, even where it also begins longer names.
        if (entry.name == word)
            return &entry;
        if (!word.empty() && Begins(entry.name, word)) {
            found = &entry;
            ++count;
        }
    }
    return count == 1 ? found : nullptr;
}

const ParameterWords *ParameterOf(const EntryWords &entry, std::string_view name)
{
    for (const ParameterWords &parameter : entry.parameters) {
        // Without the check for an empty short name, a word such as "=5", whose name is empty,
        // would match a parameter that has none.
        if (parameter.name == name || (!parameter.shortName.empty() && parameter.shortName == name))
            return &parameter;
    }
    return nullptr;
}

} // namespace

std::vector<HelpOption> OptionsOfHelp(std::istream &help)
{
    std::vector<HelpOption> options;
    std::string line;
    bool inOptions = false;
    while (std::getline(help, line)) {
        if (line == "Options:") {
            inOptions = true;
            continue;
        }
        if (line.empty())
            inOptions = false;
        if (!inOptions || line.rfind("  -", 0) != 0)
            continue;
        // The names end where two blanks begin the description.
        const std::string names = line.substr(2, line.find("  ", 2) - 2);
        std::string value;
        const std::size_t open = names.find(" <");
        if (open != std::string::npos)
            value = names.substr(open + 2, names.find('>', open) - open - 2);
        std::size_t at = 0;
        while (at < names.size() && names[at] == '-') {
            // Ends at a comma or a blank, whichever comes first: "-h, --help" gives -h from 0 to
            // 2, then --help from 4 to the end.
            std::size_t end = names.find_first_of(", ", at);
            if (end == std::string::npos)
                end = names.size();
            options.push_back({names.substr(at, end - at), value});
            at = names.find('-', end);
            // A dash inside the value's name, after " <", begins no further alias. Without a value
            // open is npos and only the end of the names stops the loop.
            if (at == std::string::npos || at > open)
                break;
        }
    }
    return options;
}

bool EntryWordsOfHelp(const std::vector<std::string> &helpLines, std::vector<EntryWords> &entries,
                      std::string &error)
{
    entries.clear();
    for (const k4::EntryInfo &entry : k4::kEntries) {
        EntryWords words{std::string(entry.name), {}};
        if (!ParameterWordsOfHelp(helpLines, entry, words.parameters, error))
            return false;
        entries.push_back(std::move(words));
    }
    return true;
}

Completion CompletePromptLine(const std::vector<EntryWords> &entries,
                              const std::vector<std::string> &commands, std::string_view line)
{
    std::vector<std::string_view> before;
    std::size_t at = 0;
    // Collects the finished words, those followed by a blank, and leaves `at` at the start of the
    // last one. "db_read_ex6 bn=5 d" gives two words and at = 17; after a trailing blank the last
    // word is empty and at is the line's length.
    for (;;) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        std::size_t end = at;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        if (end == line.size())
            break;
        before.emplace_back(line.substr(at, end - at));
        at = end;
    }
    Completion completion;
    completion.start = at;
    const std::string_view typed = line.substr(at);

    // A repetition's options first, each with its value.
    std::size_t first = 0;
    // Each option counts for two words. "--every 500 db" gives first = 2 with two words before, so
    // an entry is due; "--every 5" gives first = 2 with one, so its value is still being typed.
    while (first < before.size() && Begins(before[first], "--")) {
        if (before[first] != "--every" && before[first] != "--count")
            return completion;
        first += 2;
    }
    if (first > before.size())
        return completion; // the option's value is typed
    if (first == before.size()) {
        // The commands fit only as the line's first word, not after a repetition's options.
        if (first == 0) {
            for (const std::string &command : commands) {
                if (Begins(command, typed))
                    completion.candidates.push_back(command);
            }
        }
        for (const EntryWords &entry : entries) {
            if (Begins(entry.name, typed))
                completion.candidates.push_back(entry.name);
        }
        completion.after = " ";
        return completion;
    }
    if (first == 0 && !commands.empty() && before[0] == commands.front()) {
        // help ENTRY
        if (before.size() == 1) {
            for (const EntryWords &entry : entries) {
                if (Begins(entry.name, typed))
                    completion.candidates.push_back(entry.name);
            }
        }
        completion.after = " ";
        return completion;
    }
    const EntryWords *entry = EntryOf(entries, before[first]);
    if (!entry)
        return completion;

    // With a = in the word its value is completed, and start moves behind the = so that the name
    // stays in the line.
    if (const std::size_t equals = typed.find('='); equals != std::string_view::npos) {
        const ParameterWords *parameter = ParameterOf(*entry, typed.substr(0, equals));
        if (!parameter)
            return completion;
        const std::string_view value = typed.substr(equals + 1);
        for (const std::string &name : parameter->codeNames) {
            if (BeginsInAnyCase(name, value))
                completion.candidates.push_back(name);
        }
        completion.start += equals + 1;
        completion.after = " ";
        return completion;
    }
    // The parameters not given yet, by either name.
    std::vector<const ParameterWords *> given;
    for (std::size_t i = first + 1; i < before.size(); ++i) {
        const std::string_view word = before[i];
        if (const ParameterWords *parameter = ParameterOf(*entry, word.substr(0, word.find('='))))
            given.push_back(parameter);
    }
    for (const ParameterWords &parameter : entry->parameters) {
        // Compares addresses: ParameterOf returned pointers into this same vector, so this loop
        // must go by reference, not over copies.
        if (std::find(given.begin(), given.end(), &parameter) != given.end())
            continue;
        if (Begins(parameter.name, typed))
            completion.candidates.push_back(parameter.name);
        if (!parameter.shortName.empty() && Begins(parameter.shortName, typed))
            completion.candidates.push_back(parameter.shortName);
    }
    completion.after = "=";
    return completion;
}
