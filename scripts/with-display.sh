#!/usr/bin/env bash
# Runs a command on a fresh virtual X display with a window manager, as on a desktop.
# Usage: scripts/with-display.sh COMMAND [ARGS...]
set -euo pipefail

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> /tmp/tarvo2-display.$$ 2> /dev/null &
xvfb=$!
wm=""
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2> /dev/null || true
    kill "$xvfb" 2> /dev/null || true
    rm -f /tmp/tarvo2-display.$$
}
trap cleanup EXIT

for _ in $(seq 50); do
    [ -s /tmp/tarvo2-display.$$ ] && break
    sleep 0.1
done
export DISPLAY=":$(cat /tmp/tarvo2-display.$$)"

openbox > /dev/null 2>&1 &
wm=$!
sleep 0.5

"$@"
