# Sourced by the scripts that build the checked configurations, so that each folder is always
# configured the same way and a build for one purpose never invalidates another's:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer, with the libFuzzer targets
#   build-tsan  ThreadSanitizer
# Both compile at -O1 with line tables only: the sanitizers see the same code paths, the
# reports still name file and line, and JUCE compiles in about half the time of -O2 -g.
checked_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export CCACHE_BASEDIR="$checked_root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

# Configures build-asan or build-tsan (asan|tsan) and prints the folder.
configure_checked() {
    local dir="$checked_root/build-$1" sanitizers extra=()
    case "$1" in
        asan) sanitizers=address,undefined; extra=(-DTARVO2_FUZZ=ON) ;;
        tsan) sanitizers=thread ;;
        *) echo "configure_checked: asan or tsan, not $1" >&2; return 2 ;;
    esac
    local flags="-O1 -gline-tables-only -DNDEBUG" generator=()
    [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
    CC=clang CXX=clang++ cmake -S "$checked_root" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
        -DTARVO2_SANITIZERS="$sanitizers" "${extra[@]}" > /dev/null
    echo "$dir"
}
