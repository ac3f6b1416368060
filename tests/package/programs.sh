#!/usr/bin/env bash
# programs.sh PACKAGE ROOT: uses the packaged K4 Test as a user does, from ROOT/usr: / after
# `apt install`, or the folder that `dpkg -x` unpacked the package into. k4call calls the
# simulated controller that lies in ROOT, alone and in a script; without --simulator it finds
# no library; k4test starts with the simulated controller of ROOT; every manual page renders
# without a warning, and every program that answers --help has one; the bash completion
# completes.
set -euo pipefail
package=$1
root=${2%/}
here=$(cd "$(dirname "$0")" && pwd)
bin=$root/usr/bin
log=$(mktemp)
trap 'rm -f "$log"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Started from /, so that nothing is found in the working directory.
cd /

out=$("$bin/k4call" --simulator LoadConnection_ex6 connectionNumber=1) \
    || fail "k4call --simulator LoadConnection_ex6 ended with status $?: $out"
[ "$out" = "LoadConnection_ex6: OK" ] || fail "k4call --simulator LoadConnection_ex6 printed: $out"
# One process: the connection opened on the first line serves the write and the read.
out=$(printf '%s\n' 'LoadConnection_ex6 cn=1' 'db_write_ex6 bn=2 amount=4' \
    'db_read_ex6 bn=2 amount=4' | "$bin/k4call" --simulator --script -) \
    || fail "k4call --simulator --script ended with status $?: $out"
grep -q '^3: db_read_ex6: OK' <<<"$out" || fail "the script's read did not succeed: $out"
grep -qx ' 0 1 2 3' <<<"${out#*db_read_ex6: OK}" \
    || fail "the script's read did not show the bytes written: $out"
status=0
out=$("$bin/k4call" as_zustand_ex6 2>&1) || status=$?
[ $status -eq 2 ] || fail "k4call without a library ended with status $status: $out"
grep -q 'libVelmora6.so' <<<"$out" || fail "k4call without a library did not name it: $out"

# Still running when stopped: it found its library host and the simulated controller of ROOT,
# which the dynamic loader's log names.
status=0
LD_DEBUG=files QT_QPA_PLATFORM=offscreen timeout 3 "$bin/k4test" --simulator >"$log" 2>&1 \
    || status=$?
[ $status -eq 124 ] || fail "k4test --simulator ended by itself with status $status: $(tail -5 "$log")"
grep -q "file=$root/usr/lib/k4test/simulator/libVelmora6.so" "$log" \
    || fail "k4test --simulator did not load $root/usr/lib/k4test/simulator/libVelmora6.so"

pages=$root/usr/share/man/man1
for name in $(dpkg-deb --contents "$package" | awk '{print $6}' | sed -n 's|^\./usr/bin/||p'); do
    program=$bin/$name
    QT_QPA_PLATFORM=offscreen "$program" --help >/dev/null 2>&1 || continue
    page=$pages/$name.1.gz
    [ -f "$page" ] || fail "$name answers --help and has no manual page"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$log") \
        || fail "man -l $page ended with status $?"
    [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS; do
        grep -q "^$section" "$log" || fail "the manual page of $name has no $section"
    done
    # Every name of the program's own --help shows exactly, umlauts included.
    # (The page read whole first: grep -q ends at its match, and with pipefail a writer cut off
    # by it fails.)
    text=$(zcat "$page")
    for word in $(QT_QPA_PLATFORM=offscreen "$program" --help | LC_ALL=C.UTF-8 grep -oP '[^\s(),]*[^\x00-\x7F][^\s(),]*' | sort -u); do
        grep -qF -- "$word" <<<"$text" || fail "the manual page of $name lacks \"$word\" of its --help"
    done
    # The options come from the program's own --help.
    for option in $(QT_QPA_PLATFORM=offscreen "$program" --help | grep -o -- '^  .*--[a-z-]*' \
        | grep -o -- '--[a-z-]*'); do
        grep -q -- "$option" "$log" || fail "the manual page of $name lacks $option"
    done
done
for name in k4test k4call k4monitor k4host; do
    [ -f "$pages/$name.1.gz" ] || fail "no manual page for $name"
done
for name in k4test k4call k4monitor; do
    shown=$(MANWIDTH=80 man -l "$pages/$name.1.gz" 2>/dev/null)
    grep -q '^EXIT STATUS' <<<"$shown" || fail "the manual page of $name has no EXIT STATUS"
done
MANWIDTH=80 man -l "$pages/k4call.1.gz" >"$log" 2>/dev/null
grep -q '^EXAMPLES' "$log" && grep -q 'db_read_ex6' "$log" \
    || fail "the manual page of k4call lacks its examples or the entry points"

bash "$here/completion.sh" "$root/usr/share/bash-completion/completions/k4call"
echo "programs: k4call and k4test ran from $root/usr with the simulated controller there;" \
    "the manual pages render"
