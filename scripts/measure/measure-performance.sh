#!/usr/bin/env bash
# Measures the figures that change with every round of work and writes them into
# docs/PERFORMANCE.md, between its "measured by scripts/measure/measure-performance.sh" markers: the sizes of
# the binaries (built, and stripped as the install and the package ship them), the size of the
# Debian package, tarvo2_bench's summary and the fixed render's checksums, with the date and the
# machine they were measured on.
#
# Usage: scripts/measure/measure-performance.sh [BUILD_DIR]     (default: build/, a Release build)
#   MIN_TIME=S  each benchmark's --benchmark_min_time in seconds (default 0.5), 3 repetitions
#   DEB=FILE    measure this package instead of BUILD_DIR/package/tarvo2_*.deb, which is otherwise
#               made by scripts/package.sh when it is missing or older than the binaries
# The bench is timed: run it on a machine as quiet as you can (and niced if it is shared, the
# load average is stated with the figures).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
doc="$root/docs/PERFORMANCE.md"
begin='<!-- measured by scripts/measure/measure-performance.sh: begin -->'
end='<!-- measured by scripts/measure/measure-performance.sh: end -->'

fail() { echo "measure-performance: $*" >&2; exit 1; }

grep -qxF "$begin" "$doc" && grep -qxF "$end" "$doc" || fail "$doc has no begin and end markers"

release="$build/plugin/Tarvo2_artefacts/Release"
names=("VST3 \`Tarvo2.so\`" "LV2 \`libTarvo2.so\`" "Standalone \`Tarvo2\` (installed as \`tarvo2\`)" "\`tarvo2-render\`")
files=("$release/VST3/Tarvo2.vst3/Contents/x86_64-linux/Tarvo2.so"
       "$release/LV2/Tarvo2.lv2/libTarvo2.so"
       "$release/Standalone/Tarvo2"
       "$build/bin/tarvo2-render")
bench="$build/bench/processor/tarvo2_bench"
fixed="$build/bench/processor/tarvo2_fixed_render"
for f in "${files[@]}" "$bench" "$fixed"; do
    [ -x "$f" ] || fail "$f is missing: build it first (scripts/build.sh)"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The install strips with the build's strip (cmake/Tarvo2Install.cmake); so does this.
strip="$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")"
strip="${strip:-strip}"

deb="${DEB:-}"
if [ -z "$deb" ]; then
    deb="$(ls "$build"/package/tarvo2_*.deb 2> /dev/null | head -n 1 || true)"
    stale=
    for f in "${files[@]}"; do
        [ -n "$deb" ] && [ "$f" -ot "$deb" ] || stale=1
    done
    if [ -n "$stale" ]; then
        echo "measure-performance: making the package (scripts/package.sh)" >&2
        deb="$(BUILD_DIR="$build" TARVO2_SKIP_BUILD=1 "$root/scripts/package.sh")"
    fi
fi
[ -f "$deb" ] || fail "no package at $deb"

bytes() { stat -c %s "$1"; }
group() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }

echo "measure-performance: tarvo2_bench (a few minutes)" >&2
min_time="${MIN_TIME:-0.5}"
"$bench" --benchmark_min_time="$min_time" --benchmark_repetitions=3 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$work/bench.json" --benchmark_out_format=json > "$work/bench.txt"
summary="$(sed -n '/^os  *processBlock/,$p' "$work/bench.txt")"
[ -n "$summary" ] || fail "tarvo2_bench printed no summary"
gliding="$(python3 - "$work/bench.json" << 'EOF'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
medians = {r["run_name"]: r["x_realtime"] for r in runs
           if r.get("aggregate_name") == "median" and "x_realtime" in r}
names = ["off", "2x", "4x", "8x"]
print(", ".join("%s %.0fx" % (names[i], medians["ProcessGliding/%d" % i])
                for i in range(4) if "ProcessGliding/%d" % i in medians))
EOF
)"

echo "measure-performance: tarvo2_fixed_render" >&2
checksums() {
    local row="| $1 |"
    for os in 0 1 2 3; do
        row+=" $("$fixed" "$os" 200 $2 | sed -n 's/.*checksum //p') |"
    done
    echo "$row"
}

source="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
commit="$(git --no-optional-locks -C "${source:-$root}" describe --always --dirty 2> /dev/null || echo unknown)"
cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
{
    echo "$begin"
    echo
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores of $cpu (load average"
    echo "$(cut -d ' ' -f 1-3 /proc/loadavg | sed 's/ /, /g') when it ended), a Release build of commit \`$commit\`,"
    echo "by \`scripts/measure/measure-performance.sh\`."
    if awk -v load="$(cut -d ' ' -f 1 /proc/loadavg)" -v cores="$(nproc)" 'BEGIN { exit ! (load > cores) }'; then
        echo "The machine was busy (more runnable work than cores), so the timed figures are low and"
        echo "noisy; the sizes and checksums do not depend on it."
    fi
    echo
    echo "**Sizes.** Bytes, as built and as shipped: \`cmake --install --strip\` and the package strip"
    echo "every binary."
    echo
    echo "| | built | stripped |"
    echo "|---|---|---|"
    for i in "${!files[@]}"; do
        "$strip" -o "$work/stripped" "${files[$i]}"
        echo "| ${names[$i]} | $(group "$(bytes "${files[$i]}")") | $(group "$(bytes "$work/stripped")") |"
    done
    echo "| Debian package \`$(basename "$deb")\` | — | $(group "$(bytes "$deb")") ($(mb "$(bytes "$deb")")) |"
    echo
    echo "**Speed.** \`tarvo2_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true"
    echo "--benchmark_min_time=$min_time\`, its summary (medians of 3):"
    echo
    echo "    ${summary//$'\n'/$'\n'    }"
    echo
    echo "\`ProcessGliding\` (three knobs automated every block, so always gliding), medians of 3:"
    echo "$gliding real time."
    echo
    echo "**The fixed render's checksums**, \`tarvo2_fixed_render OS 200 [mono]\`:"
    echo
    echo "| | off | 2x | 4x | 8x |"
    echo "|---|---|---|---|---|"
    checksums stereo ""
    checksums mono mono
    echo
    echo "$end"
} > "$work/block"

awk -v block="$work/block" -v begin="$begin" -v end="$end" '
    $0 == begin { while ((getline line < block) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0; next }
    ! skipping { print }
' "$doc" > "$work/doc"
cp "$work/doc" "$doc"
echo "measure-performance: wrote the measured block of $doc" >&2
