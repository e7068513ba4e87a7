#!/usr/bin/env bash
# Runs a command on a fresh virtual X display with a window manager, as on a desktop.
# Usage: scripts/gate/with-display.sh COMMAND [ARGS...]
set -euo pipefail

xvfb=""
wm=""
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2> /dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT

# Numbers from 90 up keep clear of a real desktop's :0 and of programs that fall back to it.
for n in $(seq 90 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp 2> /dev/null &
    xvfb=$!
    # The display is ours once the server's lock file names our server: another run that
    # started at the same moment may own the socket while our server is still giving up.
    owned() { [ "$(cat "/tmp/.X$n-lock" 2> /dev/null | tr -d ' \n')" = "$xvfb" ] && [ -e "/tmp/.X11-unix/X$n" ]; }
    for _ in $(seq 50); do
        owned && break
        kill -0 "$xvfb" 2> /dev/null || break
        sleep 0.1
    done
    if owned && kill -0 "$xvfb" 2> /dev/null; then
        export DISPLAY=":$n"
        break
    fi
    kill "$xvfb" 2> /dev/null || true
    xvfb=""   # lost a race for this number; try the next
done

if [ -z "$xvfb" ]; then
    echo "no free X display number for Xvfb" >&2
    exit 1
fi

openbox > /dev/null 2>&1 &
wm=$!
sleep 0.5

# Xvfb's only mode has no timings, so programs see a display without a refresh rate (JUCE
# then drives its windows' frame timer at 100 Hz). Give it the timings of a common 60 Hz
# panel, as a real screen reports them (while the window manager is connected: the server
# forgets modes when its last client leaves).
if command -v xrandr > /dev/null; then
    xrandr --newmode 1280x800_60 83.50 1280 1352 1480 1680 800 803 809 831 -hsync +vsync &&
        xrandr --addmode screen 1280x800_60 2> /dev/null &&
        xrandr --output screen --mode 1280x800_60 2> /dev/null ||
        echo "with-display: the virtual display keeps its mode without a refresh rate" >&2
fi

export TARVO2_VIRTUAL_DISPLAY=1
"$@"
