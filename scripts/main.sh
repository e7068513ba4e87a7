#!/usr/bin/env bash
# Builds Tarvo2 and renders the built-in demo through the real processor, writing a WAV,
# a PNG plot and a summary. Extra arguments go to tarvo2-render.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build.sh"

out="$root/build/demo"
mkdir -p "$out"
"$root/build/bin/tarvo2-render" "$out/tarvo2-demo.wav" --plot "$out/tarvo2-demo.png" \
    --set "Pop=24" --set "Crush=4" --set "Heat=1.3" --set "os=4x" --set "Output Gain=-4" "$@"
