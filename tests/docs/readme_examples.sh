#!/usr/bin/env bash
# readme_examples.sh BIN SOURCE FILE...: runs every ```sh (or bash, shell) block of each FILE
# (relative to SOURCE) as written: each block in a fresh folder of its own, all blocks at once,
# a block's commands in one shell in order, from /dev/null, with BIN (the build's programs)
# first on the path, as after an install. How a README shows what a command prints:
#   - lines beginning "# " (at the line's start) right after a command are its whole output,
#     standard output and standard error together, as a terminal shows them; "…" in such a
#     line stands for any text (durations, times), the program's own "…" included;
#   - a comment "# status N" on the command's last line is its exit status; without one, 0;
#   - a command goes on over the next lines until bash reads it as whole (a trailing \ or |);
#     an indented "#" line continues the command's comment and is not output.
# A block that cannot run here has a marker as the last line before it:
#   <!-- not run: REASON -->       passed over, with its reason in the report;
#   <!-- started only: REASON -->  a window, or a program that runs until it is ended: each
#                                  command runs on its own for 2 s and must still be running.
# Any other comment there is refused, and so is an unmarked block with sudo, apt or dpkg (never
# run here), so that no block is passed over without a reason.
set -uo pipefail
bin=$(cd "$1" && pwd) || exit 1
source=$(cd "$2" && pwd) || exit 1
shift 2
for program in k4call k4test k4monitor k4host; do
    [ -x "$bin/$program" ] || { echo "SKIP: $bin/$program is not built"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A hung example ends its block, not the test.
block_limit=20
window_seconds=2

# The windows of "started only" open on no display, also when the test is run by hand.
export PATH="$bin:$PATH" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Nothing of the user's: settings and run-time files go into the test's own folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

failures=0
blocks=0
blocks_run=0
commands_run=0
outputs_compared=0
passed_over=()
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# Whether the line $1 matches the README's line $2, in which "…" stands for any text.
matches() {
    local rest=$1 pattern=$2 piece
    if [[ $pattern != *…* ]]; then
        [[ $rest == "$pattern" ]]
        return
    fi
    piece=${pattern%%…*}
    [[ $rest == "$piece"* ]] || return 1
    rest=${rest#"$piece"}
    pattern=${pattern#*…}
    while [[ $pattern == *…* ]]; do
        piece=${pattern%%…*}
        [[ $rest == *"$piece"* ]] || return 1
        rest=${rest#*"$piece"}
        pattern=${pattern#*…}
    done
    [[ $rest == *"$pattern" ]]
}

# Splits one block ($1: its file, $2: its first line's number, $3: its marker, $4: its text) into
# commands and their shown output, writes the script that runs them into the block's folder
# $5, and starts it. Each command i leaves i.command, i.line, i.status.wanted, i.expected
# (its shown output, when there is one), and after the run i.out and i.status.
start_block() {
    local file=$1 first=$2 marker=$3 text=$4 folder=$5
    local -a lines
    local n=0 i=0 line number command="" start=0 last="" state=idle
    mapfile -t lines <<<"$text"
    mkdir -p "$folder/run"
    : >"$folder/script"
    finish_command() {
        [ -n "$command" ] || return 0
        n=$((n + 1))
        # Never as a test: these change the machine (CI's runs as root).
        if [[ $command =~ (^|[[:space:]\;\&\|\(])(sudo|su|apt|apt-get|dpkg)[[:space:]] ]]; then
            echo "$file:$start: ${BASH_REMATCH[2]} is never run by the test: mark the block" \
                "<!-- not run: REASON -->" >>"$folder/error"
        fi
        printf '%s' "$command" >"$folder/$n.command"
        echo "$file:$start" >"$folder/$n.line"
        if [[ $last =~ (^|[[:space:]])#[[:space:]]*status[[:space:]]+([0-9]+)([^0-9]|$) ]]; then
            echo "${BASH_REMATCH[2]}" >"$folder/$n.status.wanted"
        elif [ "$marker" = started ]; then
            echo 124 >"$folder/$n.status.wanted"
        else
            echo 0 >"$folder/$n.status.wanted"
        fi
        if [ "$marker" = started ]; then
            printf 'timeout -k 5 %s bash -c %q >%q 2>&1\necho $? >%q\n' "$window_seconds" \
                "$command" "$folder/$n.out" "$folder/$n.status" >>"$folder/script"
        else
            printf '{ %s\n} >%q 2>&1\necho $? >%q\n' "$command" "$folder/$n.out" \
                "$folder/$n.status" >>"$folder/script"
        fi
        command=""
        state=after
    }
    for ((i = 0; i < ${#lines[@]}; i++)); do
        line=${lines[i]}
        number=$((first + i))
        if [ -n "$command" ]; then
            command+=$'\n'$line
        elif [[ $state == after || $state == output ]] && [[ $line == "#" || $line == "# "* ]]; then
            # The output of the command before.
            local shown=${line#"#"}
            printf '%s\n' "${shown# }" >>"$folder/$n.expected"
            state=output
            continue
        elif [[ $state == after && $line =~ ^[[:space:]]+# ]]; then
            # The command's comment goes on; its output may follow.
            continue
        elif [[ $line =~ ^[[:space:]]*(#.*)?$ ]]; then
            state=idle
            continue
        else
            command=$line
            start=$number
        fi
        last=$line
        # Whole once bash reads it without running out of text (a trailing \ it would take for
        # the end).
        if [[ $line != *\\ ]] && bash -n <<<"$command" 2>/dev/null; then
            finish_command
        fi
    done
    if [ -n "$command" ]; then
        echo "$file:$start: the block ends inside a command" >>"$folder/error"
    fi
    [ ! -e "$folder/error" ] || return 1
    echo "$n" >"$folder/count"
    (cd "$folder/run" && exec timeout -k 5 "$block_limit" bash --noprofile --norc \
        "$folder/script" </dev/null >"$folder/block.out" 2>&1)
}

# Compares what the commands of the block in folder $1 did with what the README shows.
check_block() {
    local folder=$1 count i wanted status where shown line
    if [ -e "$folder/error" ]; then
        while IFS= read -r line; do
            fail "$line"
        done <"$folder/error"
        return
    fi
    blocks_run=$((blocks_run + 1))
    count=$(cat "$folder/count")
    for ((i = 1; i <= count; i++)); do
        where=$(cat "$folder/$i.line")
        shown="    \$ $(head -n1 "$folder/$i.command")"
        wanted=$(cat "$folder/$i.status.wanted")
        if [ ! -e "$folder/$i.status" ]; then
            fail "$where: the block did not end within $block_limit s, and this command had" \
                "not ended:"$'\n'"$shown"
            return
        fi
        commands_run=$((commands_run + 1))
        status=$(cat "$folder/$i.status")
        if [ "$status" != "$wanted" ]; then
            if [ "$wanted" = 124 ]; then
                fail "$where: ended by itself within $window_seconds s, status $status;" \
                    "it printed:"$'\n'"$shown"
            else
                fail "$where: status $status, the README says $wanted; it printed:"$'\n'"$shown"
            fi
            sed 's/^/    /' "$folder/$i.out"
            continue
        fi
        [ -e "$folder/$i.expected" ] || continue
        outputs_compared=$((outputs_compared + 1))
        local -a expected printed
        mapfile -t expected <"$folder/$i.expected"
        mapfile -t printed <"$folder/$i.out"
        local k differs=""
        for ((k = 0; k < ${#expected[@]} || k < ${#printed[@]}; k++)); do
            if [ "$k" -ge "${#expected[@]}" ]; then
                differs=$'\n'"    a line more than the README shows: ${printed[k]}"
            elif [ "$k" -ge "${#printed[@]}" ]; then
                differs=$'\n'"    a line fewer than the README shows: ${expected[k]}"
            elif ! matches "${printed[k]}" "${expected[k]}"; then
                differs=$'\n'"    README:  ${expected[k]}"$'\n'"    printed: ${printed[k]}"
            fi
            [ -z "$differs" ] || break
        done
        if [ -n "$differs" ]; then
            fail "$where: output line $((k + 1)) differs from the README's:"$'\n'"$shown$differs"
            echo "  whole output:"
            sed 's/^/    /' "$folder/$i.out"
        fi
    done
}

# Finds the blocks, starts each that runs (all at once: each has its folder), then checks them in
# the order of the files.
pids=()
folders=()
for file in "$@"; do
    [ -r "$source/$file" ] || { fail "$file: cannot be read"; continue; }
    number=0
    in_block=""
    previous=""
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        if [ -z "$in_block" ]; then
            if [[ $line =~ ^\`\`\`(sh|bash|shell)[[:space:]]*$ ]]; then
                in_block=$file
                block_first=$((number + 1))
                block_text=""
                block_marker=""
                if [[ $previous =~ ^\<!--[[:space:]]*(not run|started only):[[:space:]]*(.*[^[:space:]])[[:space:]]*--\>$ ]]; then
                    block_marker=${BASH_REMATCH[1]}
                    block_reason=${BASH_REMATCH[2]}
                elif [[ $previous == "<!--"* ]]; then
                    fail "$file:$((number - 1)): a comment before the block that is no marker" \
                        "(<!-- not run: REASON --> or <!-- started only: REASON -->): $previous"
                fi
            elif [[ $line =~ [^[:space:]] ]]; then
                previous=$line
            fi
            continue
        fi
        if [[ $line == '```'* ]]; then
            in_block=""
            previous=""
            blocks=$((blocks + 1))
            where="$file:$((block_first - 1))"
            if [ "$block_marker" = "not run" ]; then
                passed_over+=("$where: $block_reason")
                continue
            fi
            folder="$work/block$blocks"
            mkdir -p "$folder"
            folders+=("$folder")
            marker=""
            [ "$block_marker" = "started only" ] && marker=started
            start_block "$file" "$block_first" "$marker" "${block_text%$'\n'}" "$folder" &
            pids+=($!)
            continue
        fi
        block_text+=$line$'\n'
    done <"$source/$file"
    [ -z "$in_block" ] || fail "$file:$((block_first - 1)): the block is never closed"
done
for pid in "${pids[@]}"; do
    wait "$pid"
done
for folder in "${folders[@]}"; do
    check_block "$folder"
done

echo "$blocks blocks in $*: $blocks_run run ($commands_run commands, $outputs_compared outputs" \
    "compared), ${#passed_over[@]} passed over"
for block in "${passed_over[@]}"; do
    echo "  passed over: $block"
done
[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
