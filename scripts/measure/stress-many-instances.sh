#!/usr/bin/env bash
# Runs tarvo2_many_instances (tests/stress/ManyInstances.cpp): 64 instances in one process with
# two audio threads, automation from a third thread and the message thread, editors opening and
# closing in windows on a virtual display, presets saved and loaded back. It runs for SECONDS
# (default 60) under ThreadSanitizer, then as long under AddressSanitizer +
# UndefinedBehaviorSanitizer, each built in the checked builds' folder (build-tsan, build-asan),
# and stops at the first sanitizer report or failed check. Run it under the build lock:
#   flock /tmp/tarvo2-build.lock scripts/measure/stress-many-instances.sh [SECONDS] [tsan|asan|all]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
what="${2:-all}"

"$root/scripts/install-deps.sh" --tests
source "$root/scripts/gate/checked-configure.sh"
source "$root/scripts/gate/sanitizer-options.sh"
# The editors' windows bring in the X libraries, which keep some memory until the process ends.
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp"

run() {   # asan|tsan
    local dir start=$SECONDS
    dir="$(configure_checked "$1")"
    cmake --build "$dir" -j2 --target tarvo2_many_instances
    echo "== $1: $seconds s"
    start=$SECONDS
    "$root/scripts/gate/with-display.sh" "$dir/tests/tarvo2_many_instances" --seconds "$seconds"
    if [ "$1" = asan ]; then
        # The suppressions must not hide a leak of ours: one made on purpose is reported.
        local out
        out="$(mktemp)"
        if "$root/scripts/gate/with-display.sh" "$dir/tests/tarvo2_many_instances" --seconds 1 --instances 4 \
            --leak-on-purpose yes > "$out" 2>&1 || ! grep -q "leakOnPurpose" "$out"; then
            cat "$out" >&2
            rm -f "$out"
            echo "== asan: a leak made on purpose went unreported" >&2
            exit 1
        fi
        rm -f "$out"
        echo "== asan: a leak made on purpose is reported"
    fi
    echo "== $1: passed, $((SECONDS - start)) s in all"
}

case "$what" in
    tsan | asan) run "$what" ;;
    all) run tsan; run asan ;;
    *) echo "usage: $0 [SECONDS] [tsan|asan|all]" >&2; exit 2 ;;
esac
