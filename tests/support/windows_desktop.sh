#!/usr/bin/env bash
# Runs a Qt Test program under Wine as on Windows itself: the windows platform plugin, the
# platform's fonts and style, in a Wine desktop of 1600 x 1000 (the headless tests' screen) on a
# display of its own. Wine's desktop does not hand on the program's exit status, so the status
# is read from the test's own totals.
#   windows_desktop.sh program.exe
set -euo pipefail
program=$1
. "$(dirname "$0")/wine_prefix.sh"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export WINEDEBUG=-all
bash "$(dirname "$0")/on_display.sh" 1920x1200x24 \
    wine explorer /desktop=k4test,1600x1000 "$program" -o "$(winepath -w "$log"),txt" \
    >/dev/null 2>&1 || true
wineserver --kill 2>/dev/null || true
grep -v '^QCRITICAL.*EnableNonClientDpiScaling' "$log"
grep -qE '^Totals: [0-9]+ passed, 0 failed' "$log"
