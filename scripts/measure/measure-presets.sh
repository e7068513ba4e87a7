#!/usr/bin/env bash
# Renders program material through every factory preset and prints a Markdown table of what
# each does: loudness change (integrated, EBU R128), true-peak change and the deepest gain
# reduction of the VCA (Pop), the FET (Crush) and both together, all as tarvo2-render measures
# them. Material: the renderer's built-in demo (drums and bass) for all,
# speech from espeak-ng for the vocal preset and a synthesised bass line for the bass preset.
# Usage: scripts/measure/measure-presets.sh [path/to/tarvo2-render]   (build it first)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
render="${1:-$root/build/bin/tarvo2-render}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A fresh home: the first instance that renders writes the preset folder with its Factory
# presets (listing the parameters writes nothing).
export HOME="$work/home"
mkdir -p "$HOME"
"$render" "$work/first.wav" --quiet
factory="$HOME/.config/Norvale/Presets/Tarvo2/Factory"

espeak-ng -v en-us -s 150 -w "$work/speech.wav" \
  "Welcome back to the show. Today we talk about the sound of old tape machines, and why so many \
   singers still ask for that warm, close and present voice on their records."

# Eight bars of a plucked bass line (E1, G1, A1, D2) at 100 beats per minute, 48 kHz mono.
/usr/bin/python3 - "$work/bass.wav" <<'PY'
import math, struct, sys, wave
rate, beat = 48000, 0.6
notes = [41.2, 41.2, 49.0, 55.0, 41.2, 73.4, 55.0, 49.0] * 4
frames = bytearray()
for n, f in enumerate(notes):
    length = int(rate * beat)
    for i in range(length):
        t = i / rate
        env = math.exp(-t * 3.0) * min(1.0, t / 0.004)
        x = 0.55 * math.sin(2 * math.pi * f * t) + 0.2 * math.sin(4 * math.pi * f * t) + 0.08 * math.sin(6 * math.pi * f * t)
        frames += struct.pack('<h', int(32767 * 0.6 * env * x))
with wave.open(sys.argv[1], 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(frames))
PY

# The "input loudness" and "output loudness" lines give integrated loudness (LUFS) and true peak
# (dBTP); the gain-reduction line its depth.
measure() {   # preset-name material-label [input]
  local out
  out="$("$render" ${3:+"$3"} "$work/out.wav" --preset "$factory/$1.rcp")"
  echo "$out" | awk -v preset="$1" -v material="$2" '
    function db(s) { return s == "-inf" ? -200 : s + 0 }
    /input   loudness/  { il = db($3); ip = db($10) }
    /output  loudness/  { ol = db($3); op = db($10) }
    /gain reduction/ { vca = $6; fet = $10; total = $13 }
    END { printf "| %s | %s | %+.1f LU | %+.1f dB | %.1f dB | %.1f dB | %.1f dB |\n", preset, material, ol - il, op - ip, vca, fet, total }'
}

echo "| Preset | Material | Loudness change | True-peak change | Deepest GR: VCA (Pop) | FET (Crush) | total |"
echo "|---|---|---|---|---|---|---|"
for preset in "Drum Bus Glue" "Vocal Presence" "Bass Weight" "Parallel Smash" \
              "Master Bus Polish" "Lo-Fi Crush" "Wide Pad" "Clean Level Trim"; do
  measure "$preset" "demo"
  case "$preset" in
    "Vocal Presence") measure "$preset" "speech" "$work/speech.wav" ;;
    "Bass Weight") measure "$preset" "bass line" "$work/bass.wav" ;;
  esac
done
