#!/usr/bin/env bash
# Builds everything and runs every test: the release build (plug-in formats, tools, unit tests,
# and the bit-equality tests compiled again for x86-64-v3), the code layout check, the release
# tests (unit, host checks of the built VST3 and LV2, editor checks on a virtual display, tools),
# the install, package and non-JUCE host checks (scripts/gate/host-checks.sh), then the checked
# builds: AddressSanitizer + UndefinedBehaviorSanitizer with the fuzzers, and ThreadSanitizer.
# The packages only the tests need are installed while the release build compiles. Ends with a
# table of each step's time.
#   scripts/test.sh           the full gate
#   scripts/test.sh --quick   the release build and the unit tests only, for the loop of a change
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

case "${1:-}" in
    "") quick=0 ;;
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

names=() times=()
step() {   # name, command...
    local name="$1" start=$SECONDS; shift
    echo "== $name"
    "$@"
    names+=("$name") times+=($((SECONDS - start)))
    echo "== $name: $((SECONDS - start)) s"
}
summary() {
    local i
    echo "== times"
    for i in "${!names[@]}"; do printf '   %-52s %5d s\n' "${names[$i]}" "${times[$i]}"; done
    printf '   %-52s %5d s\n' "all steps" "$SECONDS"
}

if ((quick)); then
    step "release build" "$root/scripts/build.sh"
    step "unit tests" ctest --test-dir "$root/build" --output-on-failure -j2 -L unit
    summary
    echo "== quick run: not run were the code layout check, the host, editor and tools tests," \
         "the install, package and non-JUCE host checks, and the sanitizer builds with the fuzzers"
    exit 0
fi

step "packages for the build" "$root/scripts/install-deps.sh"
# apt and dpkg mostly wait on the disk, so the test packages come in beside the compiler.
test_packages_log="$(mktemp)"
trap 'rm -f "$test_packages_log"' EXIT
"$root/scripts/install-deps.sh" --tests > "$test_packages_log" 2>&1 &
test_packages=$!
step "release build" "$root/scripts/build.sh"
test_packages_installed() { wait "$test_packages" || { cat "$test_packages_log" >&2; return 1; }; }
step "packages for the tests (the wait after the build)" test_packages_installed
# Configured again now that the test packages are here: what the configuration finds (lilv for
# our lilv host, Xvfb for the on-screen tests) joins the build.
step "release build of what the test packages add" "$root/scripts/build.sh"
step "code layout" "$root/scripts/gate/check-format.sh"
step "release tests" ctest --test-dir "$root/build" --output-on-failure -j2
step "install, package and non-JUCE hosts" "$root/scripts/gate/host-checks.sh"
step "asan+ubsan build, tests and fuzzing" "$root/scripts/gate/checked-build.sh" asan
step "tsan build and tests" "$root/scripts/gate/checked-build.sh" tsan
summary
