#!/usr/bin/env bash
# The manual's picture of a loudness target: the built-in demo (drums and bass) through Pop at 12,
# rendered to -14 LUFS under a true-peak ceiling of -1 dBTP, with the renderer's own plot: the
# output's true peak against the ceiling, its short-term loudness against the target, and the
# gain reductions, the true-peak limiter's among them.
# Usage: scripts/measure/loudness-figure.sh [RENDERER] [PLOT]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
renderer="${1:-$root/build/bin/tarvo2-render}"
plot="${2:-$root/docs/figures/loudness-target.png}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" # the renderer's first instance writes its preset folder there, not in yours
"$renderer" "$work/loud.wav" --set Pop=12 --target-lufs -14 --plot "$plot"
