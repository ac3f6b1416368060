#!/usr/bin/env bash
# options_without_display.sh VERSION FOLDER PROGRAM:STATUS...: each PROGRAM in FOLDER answers
# --version and --help and, where STATUS is given, refuses an unknown option with it, started as
# a person starts them: without a display, from another folder. The build names every program
# (k4_program), so that none is left out.
set -euo pipefail
version=$1
folder=$(cd "$2" && pwd)
shift 2
[ $# -gt 0 ] || { echo "FAIL: no programs named"; exit 1; }
fail() { echo "FAIL: $*"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Runs a program from / with no display at all; sets status, fills $out/stdout and $out/stderr.
run() {
    status=0
    (cd / && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$folder/$1" "${@:2}") \
        >"$out/stdout" 2>"$out/stderr" || status=$?
}

for case in "$@"; do
    program=${case%%:*}
    expected=${case#*:}
    run $program --version
    test "$status" -eq 0 || fail "$program --version ended with status $status: $(cat "$out/stderr")"
    grep -qx "$program $version" "$out/stdout" || fail "$program --version printed: $(cat "$out/stdout")"
    run $program --help
    test "$status" -eq 0 || fail "$program --help ended with status $status: $(cat "$out/stderr")"
    grep -q "Usage: .*$program" "$out/stdout" || fail "$program --help printed no usage"
    [ -n "$expected" ] || continue
    # An unknown option: the usual message and the program's status for wrong usage.
    for options in "" --simulator; do
        run $program $options --bogus
        test "$status" -eq "$expected" || fail "$program $options --bogus: status $status, not $expected"
        grep -qx "$program: Unknown option 'bogus'." "$out/stderr" \
            || fail "$program $options --bogus said: $(cat "$out/stderr")"
    done
done
run k4test --trace
test "$status" -eq 1 && grep -qx "k4test: Missing value after '--trace'." "$out/stderr" \
    || fail "k4test --trace without a file: status $status, $(cat "$out/stderr")"
# An empty --library would fall back to the search it is there to leave.
for case in "k4test 1" "k4call 2 GetErrorMessage"; do
    read -r program expected call <<<"$case"
    run $program --library "" $call
    test "$status" -eq "$expected" \
        && grep -qx "$program: --library needs a file: the path given is empty" "$out/stderr" \
        || fail "$program --library \"\": status $status, $(cat "$out/stderr")"
done
# An empty file name would record nothing (k4test) or somewhere unasked (k4monitor).
for case in "k4test 1" "k4call 2 as_zustand" "k4monitor 1"; do
    read -r program expected call <<<"$case"
    run $program --simulator --trace "" $call
    test "$status" -eq "$expected" && grep -qx "$program: --trace: the file name is empty" \
        "$out/stderr" || fail "$program --trace \"\": status $status, $(cat "$out/stderr")"
done

# Qt's own options stay k4test's: they are left to the application object, not refused, and
# the application object takes them (still running when stopped).
run k4test -platform offscreen -style fusion --version
test "$status" -eq 0 || fail "Qt's own options were refused: $(cat "$out/stderr")"
status=0
(cd / && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= timeout 3 "$folder/k4test" \
    -platform offscreen --simulator) >/dev/null 2>&1 || status=$?
test "$status" -eq 124 || fail "k4test -platform offscreen --simulator ended with status $status"
echo "options without a display: --version, --help and a wrong option hold in $folder"
