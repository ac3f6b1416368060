// Prints the bash completion of k4call: its options, read from the text of `k4call --help` in
// the file named by the one argument, and the entry points with their parameters, from the
// entry points' description, each parameter with the words k4call also takes for it as its help
// gives them: its short name and the names of a code. Plain C++: it runs at build time.
#include "CompletionWords.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The blanks around each name, also at both ends, let the bash function find a whole word with *"
// $word "*: --time is not found in " --timeout ".
std::string Words(const std::vector<HelpOption> &options, bool (*wanted)(const HelpOption &))
{
    std::string words;
    for (const HelpOption &option : options) {
        if (wanted(option))
            words += ' ' + option.name;
    }
    return words + ' ';
}

} // namespace

// Reads the help twice, once for the options and once as lines for the entry points, and prints
// nothing on standard output before both have succeeded. Wrong usage gives status 2, help that
// cannot be read or does not fit the description 1, so a build step that checks the status stops
// there.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: k4call_completion FILE (the text of k4call --help)\n");
        return 2;
    }
    std::ifstream help(argv[1]);
    const std::vector<HelpOption> options = OptionsOfHelp(help);
    // Reading to the end sets eof; a file that did not open, or failed midway, leaves it unset.
    // Help without options is refused too, as the completion would then lack them all.
    if (!help.eof() || options.empty()) {
        std::fprintf(stderr, "k4call_completion: %s: no options read\n", argv[1]);
        return 1;
    }
    // The last getline left the stream in a failed state, in which seekg would do nothing, so the
    // state is cleared before going back to the start.
    help.clear();
    help.seekg(0);
    std::vector<std::string> helpLines;
    for (std::string line; std::getline(help, line);)
        helpLines.push_back(line);

    std::vector<EntryWords> entryWords;
    std::string error;
    if (!EntryWordsOfHelp(helpLines, entryWords, error)) {
        std::fprintf(stderr, "k4call_completion: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string entries;
    std::string parameters;
    std::string codes;
    for (const EntryWords &entry : entryWords) {
        const std::string &name = entry.name;
        entries += std::string(entries.empty() ? "" : " ") + name;
        // Each parameter as name:short, the short name empty where it has none.
        parameters += "    " + name + ") echo '";
        // Builds one branch of a bash case, for example: ENTRY) echo 'blockNumber:bn
        // dataTypeCode:dtc' ;; The colon stays where the short name is empty, because the function
        // splits each word at it.
        for (std::size_t i = 0; i < entry.parameters.size(); ++i) {
            const ParameterWords &parameter = entry.parameters[i];
            parameters +=
                std::string(i == 0 ? "" : " ") + parameter.name + ':' + parameter.shortName;
            // A parameter without code names gets no branch; for it the bash case matches nothing
            // and prints nothing, so no value is offered.
            if (parameter.codeNames.empty())
                continue;
            // The branch answers to both names of the parameter, as either may stand before the =:
            // ENTRY:dataTypeCode | ENTRY:dtc) echo 'BYTE WORD DWORD' ;;
            codes += "    " + name + ':' + parameter.name;
            if (!parameter.shortName.empty())
                codes += " | " + name + ':' + parameter.shortName;
            codes += ") echo '";
            for (std::size_t n = 0; n < parameter.codeNames.size(); ++n)
                codes += (n == 0 ? "" : " ") + parameter.codeNames[n];
            codes += "' ;;\n";
        }
        parameters += "' ;;\n";
    }

    // The lists made above go between ordinary literals; the rest of the function is one raw
    // string, which keeps its quotes and backslashes as bash needs them. It first walks the words
    // before the cursor to find the entry and the parameters given, then tries a value, an option,
    // an entry and a parameter in that order, returning at the first that applies. After "ENTRY
    // bn=5 " the list of given names holds bn, so neither blockNumber nor bn is offered again.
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
        << "    local options='" << Words(options, [](const HelpOption &) { return true; }) << "'\n"
        << "    local valued='"
        << Words(options, [](const HelpOption &option) { return !option.value.empty(); }) << "'\n"
        << "    local files='"
        << Words(options,
                 [](const HelpOption &option) {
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
    // Flushed before the stream is tested, since text still in the buffer could fail to be written
    // after the status was chosen. A failed write thus gives 1 instead of a cut script with status
    // 0.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
