#!/usr/bin/env bash
# Runs every tarvo2-render example of README.md and docs/MANUAL.md as it is written, in a
# folder of its own with the input files the examples name, and an empty home that must stay
# empty. An example may fail only where the text shows it failing (the batch with notes.ogg).
#   render-doc-examples.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source_dir="$1"
bin="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "render-doc-examples: $*" >&2; exit 1; }

mkdir -p "$work/home" "$work/run/build/bin"
ln -s "$bin/tarvo2-render" "$work/run/build/bin/tarvo2-render"
export HOME="$work/home" PATH="$work/run/build/bin:$PATH"
cd "$work/run"

# The inputs: the built-in demo, as every type the examples read.
tarvo2-render drums.wav --set "Main Power=on" --quiet
for name in in.wav vocals.wav bass.wav kick.wav; do cp drums.wav "$name"; done
for name in in.flac drums.flac loop.flac vox.flac vox.aif bass.aif; do tarvo2-render drums.wav "$name" --set "Main Power=on" --quiet; done
printf 'time,parameter,value\n2.0,Pop,20\n4.0,Output Gain,0\n6.0,Output Gain,-12,ramp\n' > ride.csv
echo "not audio" > notes.ogg
if command -v ffmpeg > /dev/null; then
    ffmpeg -v quiet -i drums.wav -c:a libopus drums.opus
fi

examples="$(sed -n 's/^    \(\$ \)\{0,1\}\(\(build\/bin\/\)\{0,1\}tarvo2-render .*\)$/\2/p' "$source_dir/README.md" "$source_dir/docs/MANUAL.md")"
# and the pipes through sox
examples+=$'\n'"$(sed -n 's/^    \(sox .* | tarvo2-render .*\)$/\1/p' "$source_dir/README.md" "$source_dir/docs/MANUAL.md")"
[ "$(wc -l <<< "$examples")" -ge 10 ] || fail "found only $(wc -l <<< "$examples") examples"

count=0
while IFS= read -r example; do
    case "$example" in
        *drums.opus*) [ -e drums.opus ] || { echo "skipped (no ffmpeg to make drums.opus): $example"; continue; } ;;
        sox\ *) command -v sox > /dev/null || { echo "skipped (no sox): $example"; continue; } ;;
    esac
    expected=0
    case "$example" in *notes.ogg*) expected=1 ;; esac
    code=0
    bash -c "$example" > "$work/out" 2>&1 || code=$?
    [ "$code" -eq "$expected" ] || { cat "$work/out" >&2; fail "exit $code, not $expected: $example"; }
    count=$((count + 1))
done <<< "$examples"

[ -z "$(ls -A "$work/home")" ] || fail "the examples wrote into the home folder: $(cd "$work/home" && find .)"
echo "render-doc-examples: $count examples ran as written"
