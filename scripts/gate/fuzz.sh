#!/usr/bin/env bash
# Runs the fuzz targets side by side for a bounded time, each from its seed corpus (saved
# states, or settings files for the settings reader) and its own failing inputs kept so far.
# Either sanitizer's first report, like a crash, ends a target's run: its input is copied into
# tests/fuzz/regressions/<target>/, where the unit tests replay it through that target's entry
# point, and the run fails.
# Each target runs with a home folder of its own, so the preset target's file work never
# touches the user's preset folder, nor one target another's.
# Usage: scripts/gate/fuzz.sh BUILD_DIR [SECONDS]      each target for SECONDS (default 60)
#        scripts/gate/fuzz.sh BUILD_DIR --runs N       each target for N executions
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
targets=(state preset settings typed_value)
usage() { echo "usage: $0 BUILD_DIR [SECONDS | --runs N]" >&2; exit 2; }
dir="${1:-}"
[ -n "$dir" ] || usage
if [ "${2:-}" = "--runs" ]; then
    [[ "${3:-}" =~ ^[1-9][0-9]*$ ]] || usage
    limit="-runs=$3"
    told="for $3 executions"
else
    [[ "${2:-60}" =~ ^[1-9][0-9]*$ ]] || usage
    limit="-max_total_time=${2:-60}"
    told="for ${2:-60}s"
fi
for target in "${targets[@]}"; do
    [ -x "$dir/tests/fuzz/fuzz_$target" ] || { echo "$0: no $dir/tests/fuzz/fuzz_$target (build it with scripts/gate/checked-build.sh asan)" >&2; exit 1; }
done
source "$root/scripts/gate/sanitizer-options.sh"

fuzz_one() {   # target, work folder
    local target="$1" work="$2"
    local seeds="$root/tests/fuzz/corpus/$target"   # a target's own seeds, else the saved states
    [ -d "$seeds" ] || seeds="$root/tests/fuzz/corpus/state"
    mkdir -p "$work/corpus" "$work/artifacts" "$work/home"
    cp "$seeds/"* "$work/corpus/"
    if [ -d "$root/tests/fuzz/regressions/$target" ]; then
        cp "$root/tests/fuzz/regressions/$target/"* "$work/corpus/"
    fi
    HOME="$work/home" "$dir/tests/fuzz/fuzz_$target" "$work/corpus" "$limit" -max_len=65536 \
        -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" -print_final_stats=1 2> "$work/log"
}

declare -A work pid
for target in "${targets[@]}"; do
    work[$target]="$(mktemp -d)"
    echo "fuzzing $target $told"
    fuzz_one "$target" "${work[$target]}" &
    pid[$target]=$!
done

status=0
for target in "${targets[@]}"; do
    w="${work[$target]}"
    if ! wait "${pid[$target]}"; then
        tail -40 "$w/log" >&2
        mkdir -p "$root/tests/fuzz/regressions/$target"
        cp "$w/artifacts/"* "$root/tests/fuzz/regressions/$target/" 2> /dev/null || true
        echo "fuzz_$target found a failing input; kept in tests/fuzz/regressions/$target/" >&2
        status=1
    else
        echo "fuzz_$target: $(grep -E '^Done ' "$w/log" | tail -1)"
    fi
    rm -rf "$w"
done

exit $status
