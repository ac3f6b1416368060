#!/usr/bin/env bash
# Starts k4test.exe and k4monitor.exe of an unpacked zip or an installed copy (FOLDER: the folder
# that holds k4test.exe, or one above it) under Wine, with --simulator, on a display of its own,
# with the windows platform plugin that the folder carries and no other DLL on the search path.
# Each must find the simulated controller there, show its main window, load every DLL of ours
# from the folder and keep running until it is ended. Then it starts both as Explorer and a
# Start-menu shortcut do, from their own folder without --simulator, with a library put beside
# them (left there: the caller removes it), and k4test.exe's trace shows that library's start-up
# call. The caller sets WINEPREFIX.
#   programs_start.sh FOLDER
set -euo pipefail
top=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
program=$(find "$top" -name k4test.exe | head -n 1)
[ -n "$program" ] || { echo "no k4test.exe in $top" >&2; exit 1; }
monitor=$(dirname "$program")/k4monitor.exe
[ -f "$monitor" ] || { echo "no k4monitor.exe beside k4test.exe in $top" >&2; exit 1; }
readme=$(dirname "$program")/README.txt
grep -q '^Usage: k4call.exe \[options\]' "$readme" || { echo "README.txt lacks k4call.exe --help" >&2; exit 1; }
# The names of the programs' --help show exactly, umlauts included: UTF-8, no letter lost to "?".
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null || { echo "README.txt is not UTF-8" >&2; exit 1; }
! LC_ALL=C.UTF-8 grep -nE '[[:alpha:]]\?+[[:alpha:]]' "$readme" >&2 || { echo "README.txt lost letters to \"?\"" >&2; exit 1; }
LC_ALL=C.UTF-8 grep -q 'Zählerwort' "$readme" || { echo "README.txt lacks the name Zählerwort of k4call.exe --help" >&2; exit 1; }
unset WINEPATH
# A Wine prefix of its own: a prefix that the headless tests use has a desktop without a display.
. "$(dirname "$0")/../support/wine_prefix.sh"
export WINEDEBUG=+loaddll

cat >"$folder/run" <<'SCRIPT'
set -u
program=$1; log=$2; caption=$3; from=$4; shift 4
name=${program##*/}
(cd "$from" && exec wine "$program" "$@") >"$log" 2>&1 &
pid=$!
# CAPTION is an extended regular expression of the whole window name.
for _ in $(seq 120); do
    xwininfo -root -tree | grep -qE "\"$caption\"" && break
    kill -0 $pid 2>/dev/null || { echo "$name ended by itself" >&2; exit 1; }
    sleep 0.5
done
if ! xwininfo -root -tree | grep -qE "\"$caption\""; then
    echo "no window \"$caption\"; the windows shown:" >&2
    xwininfo -root -tree | grep -o '"[^"]*"' | sort -u >&2
    kill $pid
    wineserver --kill 2>/dev/null
    exit 1
fi
sleep 2
kill -0 $pid 2>/dev/null || { echo "$name ended after showing its window" >&2; exit 1; }
kill $pid
wait $pid 2>/dev/null
wineserver --kill 2>/dev/null
exit 0
SCRIPT

# A folder as Wine names it, in lower case with forward slashes. The Wine server that winepath
# starts has no display: it is ended before k4test.exe starts on one.
dos_path() {
    winepath -w "$1" 2>/dev/null | tr '\\' '/' | tr '[:upper:]' '[:lower:]'
    wineserver --kill 2>/dev/null || true
}
home=$(dirname "$program")
unpacked=$(dos_path "$top")
home_dos=$(dos_path "$home")
# starts PROGRAM CAPTION FROM [ARGUMENT...]: starts PROGRAM from the folder FROM, waits for its
# main window CAPTION (an extended regular expression of the whole name), and prints the DLLs of
# ours that it and its library host loaded (all must come from the folder).
starts() {
    local program=$1 caption=$2 from=$3 status=0
    shift 3
    bash "$(dirname "$0")/../support/on_display.sh" 1280x1024x24 \
        bash "$folder/run" "$program" "$folder/log" "$caption" "$from" "$@" || status=$?
    if [ $status -ne 0 ]; then
        grep -v ':trace:loaddll:' "$folder/log" | tail -n 40 >&2
        exit $status
    fi
    # Wine names each DLL as it loads it; ours must all come from the folder.
    local loaded ours strays
    loaded=$(grep -o 'Loaded L"[^"]*"' "$folder/log" | sed 's/^Loaded L"//; s/"$//' \
             | sed 's/\\\\/\//g' | tr '[:upper:]' '[:lower:]' | sort -u)
    ours=$(grep -E '/(qt6[a-z]*|libgcc_s_[a-z0-9-]*|libstdc\+\+-6|libwinpthread-1|velmora6|qwindows[a-z]*)\.dll$' <<<"$loaded" || true)
    grep -q "/platforms/qwindows.dll$" <<<"$ours" || { echo "the windows platform plugin was not loaded" >&2; exit 1; }
    strays=$(grep -vF "$unpacked/" <<<"$ours" || true)
    [ -z "$strays" ] || { echo "DLLs loaded from outside $top:" >&2; echo "$strays" >&2; exit 1; }
    echo "$ours"
}

# K4 Monitor names its own trace, a new file in the folder for temporary files, in its caption.
monitor_caption='K4 Monitor - .*k4monitor-[0-9]+-[0-9]+-[0-9]+\.jsonl'
simulated=' \(simulated controller\)'
for started in "$program|VELMORA K4 v6\.0" "$monitor|$monitor_caption"; do
    exe=${started%%|*}
    ours=$(starts "$exe" "${started#*|}$simulated" "$folder" --simulator)
    grep -q "/simulator/velmora6.dll$" <<<"$ours" || { echo "${exe##*/}: the simulated controller was not loaded" >&2; exit 1; }
    echo "${exe##*/} started from $top with --simulator, showed its window and ran until it was ended; DLLs:"
    echo "$ours"
done

# As Explorer, a shortcut or the Start menu start them: from their own folder, without
# --simulator, with a library put beside them as the README says (the stand-in, under the real
# DLL's name).
cp "$home/simulator/Velmora6.dll" "$home/Velmora6.dll"
trace=$folder/start.jsonl
trace_dos=$(winepath -w "$trace" 2>/dev/null)
wineserver --kill 2>/dev/null || true
ours=$(starts "$program" "VELMORA K4 v6\.0" "$home" --trace "$trace_dos")
grep -qxF "$home_dos/velmora6.dll" <<<"$ours" || { echo "k4test.exe: the library beside it was not loaded" >&2; echo "$ours" >&2; exit 1; }
# The trace names the file loaded, and the library answered the start-up call.
library=$(head -n 1 "$trace" | grep -o '"library":"[^"]*"' | sed 's/\\\\/\//g' | tr '[:upper:]' '[:lower:]')
[ "$library" = "\"library\":\"$home_dos/velmora6.dll\"" ] || { echo "k4test.exe's trace names another library: $library" >&2; exit 1; }
grep -q '"event":"result","entry":"GetErrorMessage_ex6","code":0' "$trace" \
    || { echo "k4test.exe's trace lacks the start-up call's result:" >&2; cat "$trace" >&2; exit 1; }
echo "k4test.exe started from its own folder without --simulator, loaded the library beside it and called it"
ours=$(starts "$monitor" "$monitor_caption" "$home")
grep -qxF "$home_dos/velmora6.dll" <<<"$ours" || { echo "k4monitor.exe: the library beside it was not loaded" >&2; echo "$ours" >&2; exit 1; }
echo "k4monitor.exe started from its own folder without --simulator, loaded the library beside it"
