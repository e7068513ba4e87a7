#!/usr/bin/python3
"""A bass line ducked by a kick through the side-chain key, and its plot.

usage: scripts/measure/sidechain-figure.py [RENDERER] [PLOT]
RENDERER defaults to build/bin/tarvo2-render, PLOT to docs/figures/sidechain-ducking.png. It
writes four bars of a held bass line (stereo) and a kick on every beat (mono) as 48 kHz float
WAVs, renders the bass with the kick as its key (Pop at 20: threshold -20 dB, its make-up of
6.7 dB taken back by Output Gain at -6) and plots the programme, the key, the output and the
gain reductions. The last bar's kicks stop half-way, so the closing note shows the bass coming
back up.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

RATE = 48000
BEAT = 0.5  # 120 bpm


def write_wav(path, channels, frames):
    """32-bit float WAV; frames is a list of tuples, one sample per channel."""
    data = b"".join(struct.pack("<%df" % channels, *f) for f in frames)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 3, channels, RATE,
                         RATE * channels * 4, channels * 4, 32, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def bass(seconds):
    notes = [55.0, 55.0, 65.41, 49.0]  # one a bar
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        f = notes[int(t / (4 * BEAT)) % len(notes)]
        env = min(1.0, (t % (4 * BEAT)) * 100.0)
        s = 0.5 * env * math.tanh(1.5 * (math.sin(2 * math.pi * f * t) + 0.3 * math.sin(4 * math.pi * f * t)))
        out.append((s, s))
    return out


def kick(seconds, until):
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        s = t % BEAT
        hit = t < until
        phase = 2 * math.pi * (45.0 * s + (110.0 / 30.0) * (1.0 - math.exp(-30.0 * s)))
        out.append((0.9 * math.exp(-7.0 * s) * math.sin(phase) if hit else 0.0,))
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    renderer = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build/bin/tarvo2-render")
    plot = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "docs/figures/sidechain-ducking.png")
    seconds = 16 * BEAT
    with tempfile.TemporaryDirectory() as work:
        programme, key = os.path.join(work, "bass.wav"), os.path.join(work, "kick.wav")
        write_wav(programme, 2, bass(seconds))
        write_wav(key, 1, kick(seconds, until=14 * BEAT))
        subprocess.run([renderer, programme, os.path.join(work, "ducked.wav"), "--key", key, "--float",
                        "--set", "Pop=20", "--set", "Output Gain=-6", "--plot", plot], check=True)


if __name__ == "__main__":
    main()
