#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests, the host checks against the built
# VST3 and LV2, the editor checks on a virtual display, the install, package and non-JUCE host
# checks (scripts/host-checks.sh), then the checked builds
# (AddressSanitizer + UndefinedBehaviorSanitizer with the fuzzers, and ThreadSanitizer).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j2
"$root/scripts/host-checks.sh"

"$root/scripts/checked-build.sh" all
