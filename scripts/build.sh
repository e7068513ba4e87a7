#!/usr/bin/env bash
# Configures and builds Tarvo2 (plug-in formats, tools, tests) in build/.
# Usage: scripts/build.sh [extra cmake --build arguments, e.g. --target tarvo2_tests]
# BUILD_DIR chooses another build folder (default: build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh"

# Lets ccache share results between build folders of the same checkout, and cache units that
# use a precompiled header.
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

build="${BUILD_DIR:-$root/build}"
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)   # a folder keeps the generator it has
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j2 "$@"
