#!/usr/bin/env bash
# Builds and runs the checked configurations:
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer (clang) for every unit test, plus the
#         libFuzzer targets, run side by side for a bounded time from the seed corpus
#   tsan  ThreadSanitizer for the tests that run audio and message threads together
# Both compile at -O1 with line tables only: the sanitizers see the same code paths, the
# reports still name file and line, and JUCE compiles in about half the time of -O2 -g.
# Usage: scripts/checked-build.sh [asan|tsan|all]   (default all). FUZZ_SECONDS sets the fuzz time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-all}"
fuzz_seconds="${FUZZ_SECONDS:-60}"

"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

configure() {   # folder, sanitizers, extra cmake arguments...
    local dir="$1" sanitizers="$2"; shift 2
    local flags="-O1 -gline-tables-only -DNDEBUG" generator=()
    [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
    CC=clang CXX=clang++ cmake -S "$root" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
        -DTARVO2_SANITIZERS="$sanitizers" "$@" > /dev/null
}

run_asan() {
    local dir="$root/build-asan"
    configure "$dir" address,undefined -DTARVO2_FUZZ=ON
    cmake --build "$dir" -j2 --target tarvo2_tests ostra_tests fuzz_state fuzz_preset fuzz_typed_value
    source "$root/scripts/sanitizer-options.sh"
    ctest --test-dir "$dir" --output-on-failure -j2 -L unit

    "$root/scripts/fuzz.sh" "$dir" "$fuzz_seconds"
}

run_tsan() {
    local dir="$root/build-tsan"
    configure "$dir" thread
    cmake --build "$dir" -j2 --target tarvo2_thread_tests
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$dir/tests/tarvo2_thread_tests"
}

case "$what" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    all) run_asan; run_tsan ;;
    *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac
