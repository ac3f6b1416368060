#!/usr/bin/env bash
# completion.sh SCRIPT: sources k4call's bash completion in a bare bash and completes command
# lines as bash hands them over (COMP_WORDS split at '=', as COMP_WORDBREAKS splits them): the
# options, the entry points, their parameters by name and short name (by the entry's whole name
# or its beginning, less those given in either form), the names a code takes (in any case), and
# files after the options that take one.
set -euo pipefail
script=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/session.jsonl" "$folder/script.txt"

# Each case: the words (the last is the one completed, '' for an empty one) | what is offered.
cases=(
    "k4call --sim|--simulator"
    "k4call --s|--script --simulator --session --sessions --show --stats"
    "k4call db_r|db_read_ex6"
    "k4call --simulator mb_|mb_setbit_ex6 mb_bittest_ex6"
    "k4call --simulator db_read_ex6 blo|blockNumber="
    "k4call db_read_ex6 b|blockNumber= bn= bufferLength= bl= buffer= b="
    "k4call db_re blockNumber = 1 b|bufferLength= bl= buffer= b="
    "k4call db_read_ex6 bn = 1 dtc = 2 b|bufferLength= bl= buffer= b="
    "k4call --json LoadConnection_ex6 connectionNumber = 1 ''|accessPointName= apn= recordLength= rl= record= r="
    "k4call --json LoadConnection_ex6 cn = 1 rl = 8 a|accessPointName= apn="
    "k4call --trace = $folder/s mb_setbit_ex6 markerByteNumber = 3 v|value= v="
    "k4call mb_bittest_ex6 mbn = 3 ''|bitNumber= bn= value= v="
    "k4call mb_ bit|"
    "k4call db_read_ex6 blockNumber = ''|"
    "k4call db_read_ex6 dtc = W|WORD"
    "k4call db_write dataTypeCode = ''|BYTE WORD DWORD"
    "k4call field_read_ex6 ftc = m|Merkerbyte"
    "k4call field_write_ex6 fieldTypeCode = z|Zählerwort"
    "k4call bst_read_stat_ex6 btc = F|FB FC"
    "k4call bst_read_diag_ex6 btc = x|"
    "k4call mb_bittest_ex6 mbn = ''|"
    "k4call --replay $folder/ses|$folder/session.jsonl"
    "k4call --script = $folder/scr|$folder/script.txt"
    "k4call --ignore ''|"
)

failures=0
for case in "${cases[@]}"; do
    line=${case%%|*}
    expected=${case#*|}
    offered=$(bash --norc --noprofile -c '
        source "$1"
        complete -p k4call >/dev/null || { echo "no completion for k4call"; exit 1; }
        eval "COMP_WORDS=($2)"
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _k4call
        echo "${COMPREPLY[*]}"' completion "$script" "$line")
    if [ "$offered" != "$expected" ]; then
        echo "FAIL: \"$line\" offered \"$offered\", expected \"$expected\"" >&2
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] || exit 1
echo "completion: ${#cases[@]} command lines completed as expected"
