#!/usr/bin/env bash
# Opens the built Standalone app on a virtual X display and takes a screenshot once it shows
# the editor's face (checked by its colours at fixed points, scripts/gate/find-face.py).
# Usage: scripts/gate/screenshot-standalone.sh STANDALONE_BINARY OUT.png
set -euo pipefail
app="$1"
out="$2"

# Run on a virtual display of our own.
if [ -z "${TARVO2_VIRTUAL_DISPLAY:-}" ]; then
    exec "$(dirname "$0")/with-display.sh" "$0" "$@"
fi

app_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true' EXIT

# A throw-away HOME keeps the app's settings and presets away from the user's.
HOME="$(mktemp -d)" "$app" > /dev/null 2>&1 &
app_pid=$!
# Wait until the screen shows the face: its known colours at fixed points (find-face.py).
for _ in $(seq 30); do
    sleep 1
    if ! kill -0 "$app_pid" 2> /dev/null; then
        echo "the Standalone app exited before the screenshot" >&2
        exit 1
    fi
    scrot -o "$out"
    if where="$(/usr/bin/python3 "$(dirname "$0")/find-face.py" "$out" 2> "$out.why")"; then
        rm -f "$out.why"
        echo "screenshot of the Standalone app: $out ($where)"
        exit 0
    fi
done

echo "the Standalone window never showed the face in $out: $(cat "$out.why")" >&2
rm -f "$out.why"
exit 1
