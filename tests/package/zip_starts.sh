#!/usr/bin/env bash
# Unpacks the zip into an empty folder and starts k4test.exe --simulator there under Wine, on a
# display of its own, with the windows platform plugin that the zip carries and no other DLL on
# the search path. It must find the simulated controller in the zip, show its main window, load
# every DLL of ours from the zip and keep running until it is ended. Then it starts k4test.exe as
# Explorer does, from its own folder without --simulator, with a library put beside it.
set -euo pipefail
zip=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
unzip -q "$zip" -d "$folder/unpacked"
program=$(find "$folder/unpacked" -name k4test.exe)
[ -n "$program" ] || { echo "no k4test.exe in $zip" >&2; exit 1; }
readme=$(dirname "$program")/README.txt
grep -q '^Usage: k4call.exe \[options\]' "$readme" || { echo "README.txt lacks k4call.exe --help" >&2; exit 1; }
unset WINEPATH
# A Wine prefix of its own: a prefix that the headless tests use has a desktop without a display.
. "$(dirname "$0")/../support/wine_prefix.sh"
export WINEDEBUG=+loaddll

cat >"$folder/run" <<'SCRIPT'
set -u
program=$1; log=$2; caption=$3; from=$4; shift 4
(cd "$from" && exec wine "$program" "$@") >"$log" 2>&1 &
pid=$!
for _ in $(seq 120); do
    xwininfo -root -tree | grep -qF "\"$caption\"" && break
    kill -0 $pid 2>/dev/null || { echo "k4test.exe ended by itself" >&2; exit 1; }
    sleep 0.5
done
if ! xwininfo -root -tree | grep -qF "\"$caption\""; then
    echo "no window \"$caption\"; the windows shown:" >&2
    xwininfo -root -tree | grep -o '"[^"]*"' | sort -u >&2
    kill $pid
    wineserver --kill 2>/dev/null
    exit 1
fi
sleep 2
kill -0 $pid 2>/dev/null || { echo "k4test.exe ended after showing its window" >&2; exit 1; }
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
unpacked=$(dos_path "$folder/unpacked")
home_dos=$(dos_path "$home")
# starts CAPTION FROM [ARGUMENT...]: starts k4test.exe from the folder FROM, waits for its main
# window CAPTION, and prints the DLLs of ours that it loaded (all must come from the zip).
starts() {
    local caption=$1 from=$2 status=0
    shift 2
    # Display numbers from a random start: xvfb-run's own choice (from 99 up) races with any
    # other program that starts an X server at the same moment.
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24" \
        bash "$folder/run" "$program" "$folder/log" "$caption" "$from" "$@" || status=$?
    if [ $status -ne 0 ]; then
        grep -v ':trace:loaddll:' "$folder/log" | tail -n 40 >&2
        exit $status
    fi
    # Wine names each DLL as it loads it; ours must all come from the unpacked folder.
    local loaded ours strays
    loaded=$(grep -o 'Loaded L"[^"]*"' "$folder/log" | sed 's/^Loaded L"//; s/"$//' \
             | sed 's/\\\\/\//g' | tr '[:upper:]' '[:lower:]' | sort -u)
    ours=$(grep -E '/(qt6[a-z]*|libgcc_s_[a-z0-9-]*|libstdc\+\+-6|libwinpthread-1|velmora6|qwindows[a-z]*)\.dll$' <<<"$loaded" || true)
    grep -q "/platforms/qwindows.dll$" <<<"$ours" || { echo "the windows platform plugin was not loaded" >&2; exit 1; }
    strays=$(grep -vF "$unpacked/" <<<"$ours" || true)
    [ -z "$strays" ] || { echo "DLLs loaded from outside the zip:" >&2; echo "$strays" >&2; exit 1; }
    echo "$ours"
}

caption="VELMORA K4 v6.0 (simulated controller)"
ours=$(starts "$caption" "$folder" --simulator)
grep -q "/simulator/velmora6.dll$" <<<"$ours" || { echo "the simulated controller was not loaded" >&2; exit 1; }
echo "k4test.exe started from the zip, showed \"$caption\" and ran until it was ended; DLLs:"
echo "$ours"

# As Explorer, a shortcut or the Start menu start it: from its own folder, without --simulator,
# with a library put beside it as the README says (the stand-in, under the real DLL's name).
cp "$home/simulator/Velmora6.dll" "$home/Velmora6.dll"
caption="VELMORA K4 v6.0"
ours=$(starts "$caption" "$home")
grep -qxF "$home_dos/velmora6.dll" <<<"$ours" || { echo "the library beside k4test.exe was not loaded" >&2; echo "$ours" >&2; exit 1; }
echo "k4test.exe started from its own folder without --simulator, loaded the library beside it"
