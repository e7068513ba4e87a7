#!/usr/bin/env bash
# Builds everything and runs every test: the code layout check, the unit tests, the host checks against the built
# VST3 and LV2, the editor checks on a virtual display, the install, package and non-JUCE host
# checks (scripts/host-checks.sh), then the checked builds
# (AddressSanitizer + UndefinedBehaviorSanitizer with the fuzzers, and ThreadSanitizer).
# Prints how long each step took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

step() {   # name, command...
    local name="$1" start=$SECONDS; shift
    echo "== $name"
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}

step "release build" "$root/scripts/build.sh"
step "code layout" "$root/scripts/check-format.sh"
step "release tests" ctest --test-dir "$root/build" --output-on-failure -j2
step "install, package and non-JUCE hosts" "$root/scripts/host-checks.sh"
step "asan+ubsan build, tests and fuzzing" "$root/scripts/checked-build.sh" asan
step "tsan build and tests" "$root/scripts/checked-build.sh" tsan
echo "== all steps: $SECONDS s"
