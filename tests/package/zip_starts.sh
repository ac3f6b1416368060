#!/usr/bin/env bash
# Unpacks the zip into an empty folder and starts k4test.exe --simulator there under Wine, on a
# display of its own, with the windows platform plugin that the zip carries and no other DLL on
# the search path. It must find the simulated controller in the zip, show its main window, load
# every DLL of ours from the zip and keep running until it is ended.
set -euo pipefail
zip=$1
caption="VELMORA K4 v6.0 (simulated controller)"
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
wine "$1" --simulator >"$2/log" 2>&1 &
program=$!
for _ in $(seq 120); do
    xwininfo -root -tree | grep -qF "\"$3\"" && break
    kill -0 $program 2>/dev/null || { echo "k4test.exe ended by itself" >&2; exit 1; }
    sleep 0.5
done
if ! xwininfo -root -tree | grep -qF "\"$3\""; then
    echo "no window \"$3\"; the windows shown:" >&2
    xwininfo -root -tree | grep -o '"[^"]*"' | sort -u >&2
    kill $program
    exit 1
fi
sleep 2
kill -0 $program 2>/dev/null || { echo "k4test.exe ended after showing its window" >&2; exit 1; }
kill $program
wait $program 2>/dev/null
wineserver --kill 2>/dev/null
exit 0
SCRIPT
status=0
# Display numbers from a random start: xvfb-run's own choice (from 99 up) races with any other
# program that starts an X server at the same moment.
xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24" \
    bash "$folder/run" "$program" "$folder" "$caption" || status=$?
if [ $status -ne 0 ]; then
    grep -v ':trace:loaddll:' "$folder/log" | tail -n 40 >&2
    exit $status
fi

# Wine names each DLL as it loads it; ours must all come from the unpacked folder.
unpacked=$(winepath -w "$folder/unpacked" 2>/dev/null | tr '\\' '/' | tr '[:upper:]' '[:lower:]')
loaded=$(grep -o 'Loaded L"[^"]*"' "$folder/log" | sed 's/^Loaded L"//; s/"$//' \
         | sed 's/\\\\/\//g' | tr '[:upper:]' '[:lower:]' | sort -u)
ours=$(grep -E '/(qt6[a-z]*|libgcc_s_[a-z0-9-]*|libstdc\+\+-6|libwinpthread-1|velmora6|qwindows[a-z]*)\.dll$' <<<"$loaded" || true)
grep -q "/simulator/velmora6.dll$" <<<"$ours" || { echo "the simulated controller was not loaded" >&2; exit 1; }
grep -q "/platforms/qwindows.dll$" <<<"$ours" || { echo "the windows platform plugin was not loaded" >&2; exit 1; }
strays=$(grep -vF "$unpacked/" <<<"$ours" || true)
[ -z "$strays" ] || { echo "DLLs loaded from outside the zip:" >&2; echo "$strays" >&2; exit 1; }
echo "k4test.exe started from the zip, showed \"$caption\" and ran until it was ended; DLLs:"
echo "$ours"
