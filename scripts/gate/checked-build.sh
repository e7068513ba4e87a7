#!/usr/bin/env bash
# Builds and runs the checked configurations:
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer (clang) for every unit test, plus the
#         libFuzzer targets, run side by side for a bounded time from the seed corpus
#   tsan  ThreadSanitizer for the tests that run audio and message threads together
# Usage: scripts/gate/checked-build.sh [asan|tsan|all]   (default all). FUZZ_SECONDS sets the fuzz time.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
what="${1:-all}"
fuzz_seconds="${FUZZ_SECONDS:-20}"

"$root/scripts/install-deps.sh" --tests
source "$root/scripts/gate/checked-configure.sh"
source "$root/scripts/gate/sanitizer-options.sh"

run_asan() {
    local dir
    dir="$(configure_checked asan)"
    cmake --build "$dir" -j2 --target tarvo2_tests ostra_tests fuzz_state fuzz_preset fuzz_settings fuzz_typed_value
    ctest --test-dir "$dir" --output-on-failure -j2 -L unit

    "$root/scripts/gate/fuzz.sh" "$dir" "$fuzz_seconds"
}

run_tsan() {
    local dir
    dir="$(configure_checked tsan)"
    cmake --build "$dir" -j2 --target tarvo2_thread_tests
    "$dir/tests/tarvo2_thread_tests"
}

case "$what" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    all) run_asan; run_tsan ;;
    *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac
