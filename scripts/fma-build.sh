#!/usr/bin/env bash
# Builds the unit tests for x86-64-v3 (AVX2 and FMA in every unit) in build-v3/ and runs the
# ones that compare outputs bit for bit: the compressors' block code against its AVX2 copy, and
# the engine's stereo lanes, oversampler and AVX2 copies against their scalar forms. With FMA
# available the compiler could fuse a multiply and an add in one form and not in the other;
# -ffp-contract=off (CMakeLists.txt) forbids that, and this build shows that it holds.
# Skipped, with a note, on a processor without AVX2 and FMA.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-v3"

if ! grep -qw avx2 /proc/cpuinfo || ! grep -qw fma /proc/cpuinfo; then
    echo "fma-build: this processor has no AVX2 and FMA, so x86-64-v3 code cannot run here; skipped"
    exit 0
fi

"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

generator=()
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$root" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="-march=x86-64-v3" -DCMAKE_CXX_FLAGS="-march=x86-64-v3" > /dev/null
cmake --build "$dir" -j2 --target ostra_tests tarvo2_tests

"$dir/tests/dsp/ostra_tests" --gtest_brief=1
"$dir/tests/tarvo2_tests" --gtest_brief=1 \
    --gtest_filter='EngineReference.*:StereoLanes.*:HalfBandOversampler.*:BoomLadder.*:Biquad.*:SilencePath.*:SideChainKey.*'
