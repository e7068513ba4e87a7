#!/usr/bin/env bash
# Opens the built Standalone app on a virtual X display and takes a screenshot of it.
# Usage: scripts/screenshot-standalone.sh STANDALONE_BINARY OUT.png
set -euo pipefail
app="$1"
out="$2"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> /tmp/tarvo2-xvfb-display.$$ 2> /dev/null &
xvfb=$!
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    kill "$xvfb" 2> /dev/null || true
    rm -f /tmp/tarvo2-xvfb-display.$$
}
trap cleanup EXIT

for _ in $(seq 50); do
    [ -s /tmp/tarvo2-xvfb-display.$$ ] && break
    sleep 0.1
done
export DISPLAY=":$(cat /tmp/tarvo2-xvfb-display.$$)"

# A throw-away HOME keeps the app's settings and presets away from the user's.
HOME="$(mktemp -d)" "$app" > /dev/null 2>&1 &
app_pid=$!
# Wait until the window shows the face: an empty display compresses to a few kilobytes.
for _ in $(seq 30); do
    sleep 1
    if ! kill -0 "$app_pid" 2> /dev/null; then
        echo "the Standalone app exited before the screenshot" >&2
        exit 1
    fi
    scrot -o "$out"
    if [ "$(stat -c %s "$out")" -ge 50000 ]; then
        sleep 1   # let the first paint finish
        scrot -o "$out"
        echo "screenshot of the Standalone app: $out"
        exit 0
    fi
done

echo "the Standalone window never showed up in $out" >&2
exit 1
