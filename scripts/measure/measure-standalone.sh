#!/usr/bin/env bash
# Measures the Standalone app as a user meets it, on a virtual X display: the CPU time and peak
# memory of the process until its window shows the face, then its CPU use over 10 idle seconds.
# Usage: scripts/measure/measure-standalone.sh [STANDALONE_BINARY]   (default: the build's)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
app="${1:-$root/build/plugin/Tarvo2_artefacts/Release/Standalone/Tarvo2}"

if [ -z "${TARVO2_VIRTUAL_DISPLAY:-}" ]; then
    exec "$root/scripts/gate/with-display.sh" "$0" "$app"
fi

app_pid=""
shot="$(mktemp --suffix=.png)"
home="$(mktemp -d)"
trap '[ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null; rm -rf "$shot" "$home"' EXIT

ticks="$(getconf CLK_TCK)"
cpu_seconds() {   # user + system time of the app so far, threads that have ended included
    awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$app_pid/stat"
}
running_seconds() {   # the scheduler's exact count for the app's live threads, for short spans
    cat /proc/"$app_pid"/task/*/schedstat 2> /dev/null | awk '{ ns += $1 } END { printf "%.3f", ns / 1e9 }'
}
peak_mb() {
    awk '/VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$app_pid/status"
}

# A throw-away HOME keeps the app's settings and presets away from the user's.
HOME="$home" "$app" > /dev/null 2>&1 &
app_pid=$!
start=$(date +%s.%N)

# The face is on screen once the display no longer compresses to a few kilobytes.
painted=""
for _ in $(seq 300); do
    kill -0 "$app_pid" 2> /dev/null || { echo "the Standalone app exited" >&2; exit 1; }
    scrot -o "$shot" 2> /dev/null || true
    if [ -s "$shot" ] && [ "$(stat -c %s "$shot")" -ge 50000 ]; then
        painted=yes
        break
    fi
    sleep 0.1
done
[ -n "$painted" ] || { echo "the window never showed the face" >&2; exit 1; }

wall=$(echo "$(date +%s.%N) - $start" | bc)
echo "face painted after ${wall%???????} s wall: CPU $(cpu_seconds) s, peak RSS $(peak_mb) MB"

sleep 1
idle_start=$(running_seconds)
sleep 10
idle_end=$(running_seconds)
echo "idle for 10 s: CPU $(echo "($idle_end - $idle_start) * 10" | bc) % of a core, peak RSS $(peak_mb) MB"
