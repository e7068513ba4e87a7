#!/usr/bin/env bash
# Checks that the C++ sources are laid out as .clang-format says (clang-format 14, Debian 12's).
# To lay them out: scripts/gate/check-format.sh --fix
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"

formatter="$(command -v clang-format-14 || command -v clang-format || true)"
[ -n "$formatter" ] || { echo "check-format: clang-format is not installed (scripts/install-deps.sh --tests)" >&2; exit 1; }

mapfile -t files < <(git ls-files -- 'plugin/*.h' 'plugin/*.cpp' 'dsp/*.h' 'dsp/*.cpp' 'tools/*.h' 'tools/*.cpp' \
                                    'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp')

if [ "${1:-}" = "--fix" ]; then
    "$formatter" -i "${files[@]}"
else
    "$formatter" --dry-run --Werror "${files[@]}"
    echo "check-format: ${#files[@]} files as .clang-format lays them out"
fi
