// Prints the bash completion of k4call: its options, read from the text of `k4call --help` in
// the file named by the one argument, and the entry points with their parameters, from the
// entry points' description. Plain C++: it runs at build time.
#include "EntryPoints.h"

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

    std::string entries;
    std::string parameters;
    for (const k4::EntryInfo &entry : k4::kEntries) {
        entries += std::string(entries.empty() ? "" : " ") + std::string(entry.name);
        parameters += "    " + std::string(entry.name) + ") echo '";
        for (std::size_t i = 0; i < entry.params.size(); ++i)
            parameters += std::string(i == 0 ? "" : " ") + std::string(entry.params[i].name);
        parameters += "' ;;\n";
    }

    std::cout
        << "# bash completion for k4call: its options (from k4call --help), the entry points and\n"
           "# their parameters (from the entry points' description). Made at build time.\n"
           "\n"
           "_k4call_parameters()\n"
           "{\n"
           "    case $1 in\n"
        << parameters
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

    # A value after name= or an option: a file where the option takes one, else nothing.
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

    # The entry as k4call takes it: its whole name, or the beginning of only one.
    local candidate resolved='' count=0
    for candidate in $entries; do
        if [[ $candidate == "$entry" ]]; then
            resolved=$candidate
            count=1
            break
        fi
        [[ $candidate == "$entry"* ]] && resolved=$candidate && ((count += 1))
    done
    ((count == 1)) || return 0
    local -a left=()
    for candidate in $(_k4call_parameters "$resolved"); do
        [[ " ${given[*]} " == *" $candidate "* ]] || left+=("$candidate")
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
