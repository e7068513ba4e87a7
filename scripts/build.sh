#!/usr/bin/env bash
# Configures and builds Tarvo2 (plug-in formats, tools, tests) in build/.
# Usage: scripts/build.sh [extra cmake --build arguments, e.g. --target tarvo2_tests]
# BUILD_DIR chooses another build folder (default: build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh"

# Lets ccache share results between build folders of the same checkout.
export CCACHE_BASEDIR="$root"

build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j2 "$@"
