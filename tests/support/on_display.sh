#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb), as xvfb-run does, but with a display number
# that the server picks itself (-displayfd): xvfb-run's own pick, also from a random start,
# races with any other test that starts an X server at the same moment.
#   on_display.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGUMENT...]
set -euo pipefail
screen=$1
shift
work=$(mktemp -d)
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/log" &
server=$!
# The server writes its number once it accepts clients.
for _ in $(seq 200); do
    grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
    kill -0 "$server" 2>/dev/null || { echo "on_display.sh: Xvfb ended: $(cat "$work/log")" >&2; exit 1; }
    sleep 0.05
done
grep -q '^[0-9][0-9]*$' "$work/display" || { echo "on_display.sh: Xvfb named no display" >&2; exit 1; }
status=0
DISPLAY=:$(cat "$work/display") "$@" || status=$?
exit $status
