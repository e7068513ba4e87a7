#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from its seed corpus. A crashing input is copied
# into tests/fuzz/regressions/<target>/, where the unit tests replay it, and the run fails.
# Usage: scripts/fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
seconds="${2:-60}"
status=0

for target in state preset; do
    work="$(mktemp -d)"
    cp "$root/tests/fuzz/corpus/state/"* "$work/"
    mkdir -p "$work/artifacts"
    echo "fuzzing $target for ${seconds}s"
    if ! "$dir/tests/fuzz/fuzz_$target" "$work" -max_total_time="$seconds" -max_len=65536 \
            -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/" -print_final_stats=1 2> "$work/log"; then
        tail -40 "$work/log" >&2
        mkdir -p "$root/tests/fuzz/regressions/$target"
        cp "$work/artifacts/"* "$root/tests/fuzz/regressions/$target/" 2> /dev/null || true
        echo "fuzz_$target found a failing input; kept in tests/fuzz/regressions/$target/" >&2
        status=1
    else
        grep -E 'stat::number_of_executed_units|cov:' "$work/log" | tail -2
    fi
    rm -rf "$work"
done

exit $status
