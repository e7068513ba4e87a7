# Sourced by the scripts that run checked builds: AddressSanitizer, UndefinedBehaviorSanitizer
# and ThreadSanitizer stop at their first report, with a stack trace, so no report scrolls past
# unnoticed.
# UBSan skips the one report of JUCE's own code listed in tests/support/ubsan.supp.
sanitizer_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$sanitizer_root/tests/support/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
