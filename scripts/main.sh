#!/usr/bin/env bash
# Builds Tarvo2 and shows what a host sees when it loads the built VST3 and LV2.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/build.sh"

artefacts="$root/build/plugin/Tarvo2_artefacts/Release"
"$root/build/tools/tarvo2-report" "$artefacts/VST3/Tarvo2.vst3" "$artefacts/LV2/Tarvo2.lv2"
