// Prints the bash completion of k4call: its options, read from the text of `k4call --help` in
// the file named by the one argument, and the entry points with their parameters, from the
// entry points' description, each parameter with the words k4call also takes for it as its help
// gives them: its short name and the names of a code. Plain C++: it runs at build time.
#include "EntryPoints.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Option {
    std::string name;
    // The value's name in the help (<file>), empty for an option without a value.
    std::string value;
};

// The options of QCommandLineParser's help: in the block after "Options:", each line that
// begins with two blanks and a dash names the option, its aliases and its value
// ("  -h, --help", "  --script <file>   Make the calls ...").
std::vector<Option> OptionsOfHelp(std::istream &help)
{
    std::vector<Option> options;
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
            std::size_t end = names.find_first_of(", ", at);
            if (end == std::string::npos)
                end = names.size();
            options.push_back({names.substr(at, end - at), value});
            at = names.find('-', end);
            if (at == std::string::npos || at > open)
                break;
        }
    }
    return options;
}

// What k4call's help says of a parameter beyond its name: "blockNumber(bn)=S16",
// "dataTypeCode(dtc)=U8 (or BYTE, WORD, DWORD)".
struct ParameterWords {
    std::string shortName;              // empty where the parameter has none
    std::vector<std::string> codeNames; // the names a code also takes
};

// The words of each parameter of `entry` from its line in the help's list of entry points
// ("  db_read_ex6  blockNumber(bn)=S16 ..."); false, with `error` saying where, when the help
// does not describe the entry's parameters in their order.
bool ParameterWordsOfHelp(const std::vector<std::string> &help, const k4::EntryInfo &entry,
                          std::vector<ParameterWords> &words, std::string &error)
{
    const std::string start = "  " + std::string(entry.name) + "  ";
    const std::string *found = nullptr;
    for (const std::string &line : help) {
        if (line.rfind(start, 0) == 0)
            found = &line;
    }
    if (!found) {
        error = "no line for " + std::string(entry.name);
        return false;
    }
    std::size_t at = start.size() - 1;
    const std::string &line = *found;
    const auto takes = [&](const std::string &text) {
        if (line.compare(at, text.size(), text) != 0)
            return false;
        at += text.size();
        return true;
    };
    words.clear();
    for (const k4::ParamInfo &param : entry.params) {
        ParameterWords parameter;
        if (!takes(' ' + std::string(param.name))) {
            error = std::string(entry.name) + ": no parameter " + std::string(param.name) +
                    " at column " + std::to_string(at + 1);
            return false;
        }
        if (takes("(")) {
            const std::size_t end = line.find(')', at);
            parameter.shortName = line.substr(at, end - at);
            at = end == std::string::npos ? line.size() : end + 1;
        }
        if (!takes("=")) {
            error = std::string(entry.name) + ": no = after " + std::string(param.name);
            return false;
        }
        at = std::min(line.find(' ', at), line.size());
        if (takes(" (or ")) {
            const std::size_t end = std::min(line.find(')', at), line.size());
            for (std::size_t name = at; name < end;) {
                const std::size_t comma = std::min(line.find(", ", name), end);
                parameter.codeNames.push_back(line.substr(name, comma - name));
                name = comma + 2;
            }
            at = std::min(end + 1, line.size());
        }
        words.push_back(std::move(parameter));
    }
    if (at != line.size()) {
        error = std::string(entry.name) + ": more after its last parameter";
        return false;
    }
    return true;
}

std::string Words(const std::vector<Option> &options, bool (*wanted)(const Option &))
{
    std::string words;
    for (const Option &option : options) {
        if (wanted(option))
            words += ' ' + option.name;
    }
    return words + ' ';
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: k4call_completion FILE (the text of k4call --help)\n");
        return 2;
    }
    std::ifstream help(argv[1]);
    const std::vector<Option> options = OptionsOfHelp(help);
    if (!help.eof() || options.empty()) {
        std::fprintf(stderr, "k4call_completion: %s: no options read\n", argv[1]);
        return 1;
    }
    help.clear();
    help.seekg(0);
    std::vector<std::string> helpLines;
    for (std::string line; std::getline(help, line);)
        helpLines.push_back(line);

    std::string entries;
    std::string parameters;
    std::string codes;
    for (const k4::EntryInfo &entry : k4::kEntries) {
        std::vector<ParameterWords> words;
        std::string error;
        if (!ParameterWordsOfHelp(helpLines, entry, words, error)) {
            std::fprintf(stderr, "k4call_completion: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        const std::string name(entry.name);
        entries += std::string(entries.empty() ? "" : " ") + name;
        // Each parameter as name:short, the short name empty where it has none.
        parameters += "    " + name + ") echo '";
        for (std::size_t i = 0; i < entry.params.size(); ++i) {
            const std::string parameter(entry.params[i].name);
            parameters += std::string(i == 0 ? "" : " ") + parameter + ':' + words[i].shortName;
            if (words[i].codeNames.empty())
                continue;
            codes += "    " + name + ':' + parameter;
            if (!words[i].shortName.empty())
                codes += " | " + name + ':' + words[i].shortName;
            codes += ") echo '";
            for (std::size_t n = 0; n < words[i].codeNames.size(); ++n)
                codes += (n == 0 ? "" : " ") + words[i].codeNames[n];
            codes += "' ;;\n";
        }
        parameters += "' ;;\n";
    }

    std::cout
        << "# bash completion for k4call: its options (from k4call --help), the entry points and\n"
           "# their parameters (from the entry points' description) with the short names and the\n"
           "# names of codes that k4call takes too (from its --help). Made at build time.\n"
           "\n"
           "# ENTRY: its parameters as name:short.\n"
           "_k4call_parameters()\n"
           "{\n"
           "    case $1 in\n"
        << parameters
        << "    esac\n"
           "}\n"
           "\n"
           "# ENTRY:PARAMETER: the names that the code also takes.\n"
           "_k4call_codes()\n"
           "{\n"
           "    case $1 in\n"
        << codes
        << "    esac\n"
           "}\n"
           "\n"
           "_k4call()\n"
           "{\n"
           "    local entries='"
        << entries << "'\n"
        << "    local options='" << Words(options, [](const Option &) { return true; }) << "'\n"
        << "    local valued='"
        << Words(options, [](const Option &option) { return !option.value.empty(); }) << "'\n"
        << "    local files='"
        << Words(options,
                 [](const Option &option) {
                     return option.value == "file" || option.value == "path";
                 })
        << "'\n"
        << R"(    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # '=' breaks words (COMP_WORDBREAKS): name=value arrives as name, =, value.
    local i word entry=''
    local -a given=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ ${COMP_WORDS[i + 1]} == = ]]; then
            [[ -n $entry && $word != -* ]] && given+=("$word")
            ((i += 1))
            ((i + 1 < COMP_CWORD)) && ((i += 1))
        elif [[ $word == -* ]]; then
            [[ $valued == *" $word "* ]] && ((i += 1))
        elif [[ -z $entry ]]; then
            entry=$word
        fi
    done

    # The entry as k4call takes it: its whole name, or the beginning of only one.
    local candidate resolved='' count=0
    if [[ -n $entry ]]; then
        for candidate in $entries; do
            if [[ $candidate == "$entry" ]]; then
                resolved=$candidate
                count=1
                break
            fi
            [[ $candidate == "$entry"* ]] && resolved=$candidate && ((count += 1))
        done
        ((count == 1)) || resolved=''
    fi

    # A value after name= or an option: a file where the option takes one, a code's names (in
    # any case, as k4call takes them), else nothing.
    local name=''
    if [[ $cur == = ]]; then
        name=$prev
        cur=''
    elif [[ $prev == = ]]; then
        name=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur != -* && $valued == *" $prev "* ]]; then
        name=$prev
    fi
    if [[ -n $name ]]; then
        if [[ $files == *" $name "* ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        elif [[ -n $resolved && $name != -* ]]; then
            for candidate in $(_k4call_codes "$resolved:$name"); do
                [[ ${candidate,,} == "${cur,,}"* ]] && COMPREPLY+=("$candidate")
            done
        fi
        return 0
    fi

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    if [[ -z $entry ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$entries" -- "$cur")
        return 0
    fi
    [[ -n $resolved ]] || return 0
    # Each parameter by its name and its short name, unless one of them is given.
    local long short
    local -a left=()
    for candidate in $(_k4call_parameters "$resolved"); do
        long=${candidate%%:*}
        short=${candidate#*:}
        [[ " ${given[*]} " == *" $long "* || (-n $short && " ${given[*]} " == *" $short "*) ]] &&
            continue
        left+=("$long")
        [[ -n $short ]] && left+=("$short")
    done
    mapfile -t COMPREPLY < <(compgen -W "${left[*]}" -S = -- "$cur")
    compopt -o nospace 2>/dev/null
    return 0
}
complete -F _k4call k4call
)";
    std::cout.flush();
    return std::cout ? 0 : 1;
}
