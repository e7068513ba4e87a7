#!/usr/bin/env bash
# Builds everything and runs every test: the code layout check, the unit tests, the host checks against the built
# VST3 and LV2, the editor checks on a virtual display, the install, package and non-JUCE host
# checks (scripts/host-checks.sh), the bit-equality tests built for x86-64-v3 (scripts/fma-build.sh),
# then the checked builds (AddressSanitizer + UndefinedBehaviorSanitizer with the fuzzers, and
# ThreadSanitizer). Prints how long each step took.
#   scripts/test.sh           the full gate
#   scripts/test.sh --quick   the release build and the unit tests only, for the loop of a change
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

case "${1:-}" in
    "") quick=0 ;;
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

step() {   # name, command...
    local name="$1" start=$SECONDS; shift
    echo "== $name"
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}

if ((quick)); then
    step "release build" "$root/scripts/build.sh"
    step "unit tests" ctest --test-dir "$root/build" --output-on-failure -j2 -L unit
    echo "== all steps: $SECONDS s"
    exit 0
fi

"$root/scripts/install-deps.sh" --tests
step "release build" "$root/scripts/build.sh"
step "code layout" "$root/scripts/check-format.sh"
step "release tests" ctest --test-dir "$root/build" --output-on-failure -j2
step "install, package and non-JUCE hosts" "$root/scripts/host-checks.sh"
step "x86-64-v3 (FMA) build and bit-equality tests" "$root/scripts/fma-build.sh"
step "asan+ubsan build, tests and fuzzing" "$root/scripts/checked-build.sh" asan
step "tsan build and tests" "$root/scripts/checked-build.sh" tsan
echo "== all steps: $SECONDS s"
