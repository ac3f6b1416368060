#!/usr/bin/env bash
# installed_copy.sh BUILD VERSION PROGRAM:STATUS...: installs BUILD into a temporary prefix, asks
# the installed programs for their options (options_without_display.sh) and starts the installed
# k4test and k4monitor.
set -euo pipefail
build=$1
version=$2
shift 2
command -v Xvfb >/dev/null && command -v xwininfo >/dev/null || {
    echo "SKIP: needs Xvfb and xwininfo"
    exit 77
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*"; exit 1; }

# The simulator has its own folder; none lies where the real library is looked for.
test -f "$prefix/lib/k4test/simulator/libVelmora6.so" || fail "no lib/k4test/simulator/libVelmora6.so"
for folder in bin lib; do
    test ! -e "$prefix/$folder/libVelmora6.so" || fail "the simulator lies in $folder/"
done
grep -qx 'Exec=k4test --simulator' "$prefix/share/applications/k4test.desktop" \
    || fail "the launcher has no action with --simulator"

# The usage, the version and a wrong option need no display.
bash "$(dirname "$0")/options_without_display.sh" "$version" "$prefix/bin" "$@" \
    || fail "the installed programs' options"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$prefix/bin/k4test" --help | grep -q -- '--simulator' \
    || fail "--help does not name --simulator"

# Starts the installed $program (k4test unless set) with the given arguments under Xvfb, from the
# folder $from (/ unless set) with the library path $search_path (empty unless set), and prints
# the names of its top-level windows after they appeared (or 10 seconds), then the files that the
# dynamic loader opened. Temporary files go into the prefix.
windows_of() {
    # In a sanitizer build: the X keyboard library hands strndup a counted string without a zero
    # byte, which the strict string check takes for an overflow.
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0" \
        bash "$(dirname "$0")/../support/on_display.sh" 1280x800x24 bash -c '
        prefix=$1; from=$2; search_path=$3; program=$4; shift 4
        (cd "$from" && LD_LIBRARY_PATH=$search_path LD_DEBUG=files LD_DEBUG_OUTPUT="$prefix/loader" \
            TMPDIR="$prefix" QT_QPA_PLATFORM=xcb exec "$prefix/bin/$program" "$@") >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 100); do
            xwininfo -root -children 2>/dev/null | grep -q "\"K4 Test\"\|\"VELMORA\|\"K4 Monitor" && break
            sleep 0.1
        done
        sleep 0.3
        xwininfo -root -children | sed -n "s/^ *0x[0-9a-f]* \"\(.*\)\": .*/\1/p"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        cat "$prefix"/loader.* | sed -n "s/.*file=\([^ ]*\) .*/loaded \1/p"
        rm -f "$prefix"/loader.*
    ' windows "$prefix" "${from:-/}" "${search_path:-}" "${program:-k4test}" "$@"
}

with=$(windows_of --simulator)
echo "$with" | grep -qx 'VELMORA K4 v6.0 (simulated controller)' \
    || fail "with --simulator the caption is not the simulated controller's: $with"
echo "$with" | grep -qx "loaded $prefix/lib/k4test/simulator/libVelmora6.so" \
    || fail "with --simulator lib/k4test/simulator/libVelmora6.so was not loaded: $with"

without=$(windows_of)
echo "$without" | grep -qx 'K4 Test' || fail "without a library no box was shown: $without"
! echo "$without" | grep -q 'VELMORA' || fail "without a library a main window was shown"
# No file of that name is found, and the loader is never handed the bare name to search for.
! echo "$without" | grep -q '^loaded /.*libVelmora6' || fail "without --simulator a library was loaded"
! echo "$without" | grep -qx 'loaded libVelmora6.so' || fail "the loader searched by name: $without"

# Started from its own folder, as a file manager or a shortcut starts it, with the library beside
# it: loaded, through the library host as by default.
cp "$prefix/lib/k4test/simulator/libVelmora6.so" "$prefix/bin/libVelmora6.so"
beside=$(from="$prefix/bin" windows_of)
echo "$beside" | grep -qx 'VELMORA K4 v6.0' \
    || fail "started from its own folder, the library beside it was not taken: $beside"
echo "$beside" | grep -qx "loaded $prefix/bin/libVelmora6.so" \
    || fail "started from its own folder, bin/libVelmora6.so was not loaded: $beside"
rm "$prefix/bin/libVelmora6.so"

# A library only in the working directory is refused, even where the system's search reaches it.
planted=$(mktemp -d)
cp "$prefix/lib/k4test/simulator/libVelmora6.so" "$planted/libVelmora6.so"
for place in "" --in-process; do
    refused=$(from="$planted" search_path=. windows_of $place)
    echo "$refused" | grep -qx 'K4 Test' || fail "a library in the working directory only: no box ($place): $refused"
    ! echo "$refused" | grep -q 'VELMORA' || fail "a library in the working directory only was taken ($place)"
done
rm -rf "$planted"

# --library loads exactly the file named, of any name, in any folder, by a path whole or relative
# to the working directory (/ here); the caption ends with it.
mkdir "$prefix/elsewhere"
cp "$prefix/lib/k4test/simulator/libVelmora6.so" "$prefix/elsewhere/libVelmora6-other.so"
for given in "$prefix/elsewhere/libVelmora6-other.so" "${prefix#/}/elsewhere/libVelmora6-other.so"; do
    named=$(windows_of --library "$given")
    echo "$named" | grep -qx "VELMORA K4 v6.0 - $prefix/elsewhere/libVelmora6-other.so" \
        || fail "with --library $given the caption does not end with the file: $named"
    echo "$named" | grep -qx "loaded $prefix/elsewhere/libVelmora6-other.so" \
        || fail "with --library $given the file was not loaded: $named"
    ! echo "$named" | grep -q "^loaded \(.*/\)\?libVelmora6\.so$" \
        || fail "with --library $given a library was searched for: $named"
done
missing=$(windows_of --library "$prefix/elsewhere/libVelmora6.so")
echo "$missing" | grep -qx 'K4 Test' || fail "with --library of no file no box was shown: $missing"
! echo "$missing" | grep -q 'VELMORA' || fail "with --library of no file a main window was shown"
status=0
QT_QPA_PLATFORM=offscreen "$prefix/bin/k4test" --simulator --library "$given" >/dev/null 2>&1 || status=$?
test "$status" -eq 1 || fail "--library with --simulator ended with status $status, not 1"
# K4 Monitor as a person starts it: with --simulator from elsewhere, its session trace begins with
# the run line of the shared start; without a library one box; from its own folder the library
# beside it, and its own trace in the folder for temporary files.
trace=$prefix/monitor.jsonl
monitor=$(program=k4monitor windows_of --simulator --trace "$trace")
echo "$monitor" | grep -qx "K4 Monitor - $trace (simulated controller)" \
    || fail "k4monitor --simulator: no window naming its trace: $monitor"
head -n 1 "$trace" | grep -q "^{\"event\":\"run\",.*\"tool\":\"k4monitor\",.*\"library\":\"$prefix/lib/k4test/simulator/libVelmora6.so\",\"place\":\"host\"" \
    || fail "k4monitor's trace does not begin with its run line: $(head -c 300 "$trace")"
without=$(program=k4monitor windows_of)
echo "$without" | grep -qx 'K4 Test' || fail "k4monitor without a library showed no box: $without"
! echo "$without" | grep -q 'K4 Monitor' || fail "k4monitor without a library showed its window"
cp "$prefix/lib/k4test/simulator/libVelmora6.so" "$prefix/bin/libVelmora6.so"
beside=$(from="$prefix/bin" program=k4monitor windows_of)
echo "$beside" | grep -qx "K4 Monitor - $prefix/k4monitor-[0-9-]*\.jsonl" \
    || fail "k4monitor from its own folder: no window naming its own trace: $beside"
echo "$beside" | grep -qx "loaded $prefix/bin/libVelmora6.so" \
    || fail "k4monitor from its own folder: bin/libVelmora6.so was not loaded: $beside"
rm "$prefix/bin/libVelmora6.so"

echo "installed copy: simulator in lib/k4test/simulator, --simulator loads it, caption and box hold;"
echo "the library beside it loads when started from its folder, one only in the working directory does not;"
echo "--library loads the file named, from a path whole or relative, and its caption ends with it;"
echo "k4monitor's trace begins with its run line, and it starts as k4test does"
