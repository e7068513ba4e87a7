#!/usr/bin/env bash
# Integrated loudness and true peak of audio files by two meters that are not the renderer's:
# ffmpeg's ebur128 filter (peak=true: 4 times the rate) and sox's very-high-quality resampler at
# 8 times the rate followed by its peak level (6 dB lower first: sox works in fixed point and
# clips above full scale). One line a file: name, ffmpeg LUFS, ffmpeg dBTP, sox dBTP.
# Usage: scripts/measure/compare-true-peak.sh FILE...   (Debian's ffmpeg and sox)
set -euo pipefail
for f in "$@"; do
    report="$(ffmpeg -hide_banner -nostats -i "$f" -af ebur128=peak=true -f null - 2>&1)"
    lufs="$(sed -n 's/^ *I: *\(-\?[0-9.]*\) LUFS/\1/p' <<<"$report" | tail -n1)"
    ffpeak="$(sed -n 's/^ *Peak: *\(-\?[0-9.]*\) dBFS/\1/p' <<<"$report" | tail -n1)"
    rate="$(soxi -r "$f")"
    soxpeak="$(sox "$f" -n vol 0.5 rate -v $((rate * 8)) stats 2>&1 | awk '/^Pk lev dB/ { print $4 + 6.0206 }')"
    printf '%s  %s LUFS  ffmpeg %s dBTP  sox %.2f dBTP\n' "$(basename "$f")" "$lufs" "$ffpeak" "$soxpeak"
done
