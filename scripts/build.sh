#!/usr/bin/env bash
# Configures and builds Tarvo2 (plug-in formats, tools, tests) in build/.
# Usage: scripts/build.sh [extra cmake --build arguments, e.g. --target tarvo2_tests]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh"

# Lets ccache share results between build folders of the same checkout.
export CCACHE_BASEDIR="$root"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build" -j2 "$@"
