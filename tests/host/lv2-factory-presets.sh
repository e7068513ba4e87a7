#!/usr/bin/env bash
# The factory presets as an LV2 host (lilv) finds and applies them, against the preset box's own:
# every factory preset (one .rcp file each, as the preset box writes them) must be listed by the
# bundle under its name, no preset may lack a name, and the demo rendered through the bundle
# with the LV2 preset applied must give the samples tarvo2-render gives with the .rcp file.
#   lv2-factory-presets.sh BIN_DIR RCP_DIR      (LV2_PATH finds the bundle under test)
# BIN_DIR holds tarvo2-render, tarvo2-lv2-render and tarvo2-compare.
set -euo pipefail
bin="$1"
rcp="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "lv2-factory-presets: $*" >&2; exit 1; }

"$bin/tarvo2-lv2-render" --describe > "$work/describe"
sed -n 's/^preset: \(.*\) <.*>$/\1/p' "$work/describe" | sort > "$work/listed"
(cd "$rcp" && ls -- *.rcp | sed 's/\.rcp$//' | sort) > "$work/expected"
[ -s "$work/expected" ] || fail "no factory presets in $rcp"
diff "$work/expected" "$work/listed" >&2 || fail "the LV2 bundle lists other presets than the factory presets"

# Input: the built-in demo with the main power switch on, which passes it through unchanged.
"$bin/tarvo2-render" "$work/demo.wav" --float --quiet --set "poweR power=on"
while IFS= read -r name; do
    rm -f "$work/render.wav" "$work/lilv.wav"
    "$bin/tarvo2-render" "$work/demo.wav" "$work/render.wav" --float --quiet --no-latency-compensation \
        --preset "$rcp/$name.rcp"
    "$bin/tarvo2-lv2-render" "$work/demo.wav" "$work/lilv.wav" --preset "$name" > /dev/null
    echo -n "$name: "
    "$bin/tarvo2-compare" "$work/render.wav" "$work/lilv.wav" --tolerance 0 ||
        fail "the LV2 preset \"$name\" applied by lilv sounds other than the preset box's"
done < "$work/expected"
