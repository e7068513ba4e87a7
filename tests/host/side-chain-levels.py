#!/usr/bin/python3
"""One side-chain behaviour in every host: a bass under a kick-drum key whose first second is
silent must sit at the level it has between the kicks, and the kicks must duck it.

usage: side-chain-levels.py WORKDIR NAME COMMAND...
Writes WORKDIR/bass.wav (100 Hz at -12 dBFS) and WORKDIR/kick.wav (silent for 1 s, then a kick
every second), runs COMMAND with {in}, {key} and {out} replaced by their paths (Pop 30 is the
command's to set), and checks the output's levels; prints them in one line.
"""
import struct
import subprocess
import sys
from pathlib import Path

import numpy as np

RATE = 48000
SECONDS = 4.0


def write_wav(path, samples):
    """A stereo 32-bit float WAV of a mono signal."""
    frames = np.repeat(samples.astype("<f4")[:, None], 2, axis=1).tobytes()
    fmt = struct.pack("<HHIIHH", 3, 2, RATE, RATE * 8, 8, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(frames)) + frames
    Path(path).write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_left(path):
    """The left channel of a PCM or float WAV, as floats."""
    data = Path(path).read_bytes()
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        chunk = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", chunk[:16])
        elif tag == b"data":
            samples = chunk
        at += 8 + size + (size & 1)
    kind, channels, bits = fmt[0], fmt[1], fmt[5]
    if kind == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes
        kind = struct.unpack("<H", data[data.index(b"fmt ") + 8 + 24:][:2])[0]
    if kind == 3:
        x = np.frombuffer(samples, dtype="<f4" if bits == 32 else "<f8").astype(float)
    elif bits == 24:
        raw = np.frombuffer(samples, dtype=np.uint8).reshape(-1, 3).astype(np.int32)
        x = ((raw[:, 0] | (raw[:, 1] << 8) | (raw[:, 2] << 16)) << 8 >> 8) / 8388608.0
    else:
        x = np.frombuffer(samples, dtype="<i2").astype(float) / 32768.0
    return x.reshape(-1, channels)[:, 0]


def level(x, start, end):
    part = x[int(start * RATE):int(end * RATE)]
    return 20.0 * np.log10(max(np.sqrt(np.mean(part * part)), 1e-10))


def main():
    work, name, command = Path(sys.argv[1]), sys.argv[2], sys.argv[3:]
    t = np.arange(int(SECONDS * RATE)) / RATE
    bass = 0.25 * np.sin(2 * np.pi * 100 * t)
    into = np.mod(t - 1.0, 1.0)
    kick = np.where((t >= 1.0) & (into < 0.12), 0.9 * np.exp(-into / 0.05) * np.sin(2 * np.pi * 60 * into), 0.0)
    paths = {"in": work / "bass.wav", "key": work / "kick.wav", "out": work / f"{name}.wav"}
    write_wav(paths["in"], bass)
    write_wav(paths["key"], kick)
    subprocess.run([a.format(**{k: str(v) for k, v in paths.items()}) for a in command], check=True, stdout=subprocess.DEVNULL)

    out = read_left(paths["out"])
    before, between, under = level(out, 0.3, 0.95), level(out, 3.6, 3.95), level(out, 3.02, 3.1)
    print(f"{name}: silent first second {before:.2f} dBFS, between kicks {between:.2f}, under a kick {under:.2f}")
    if abs(before - between) > 1.0:
        sys.exit(f"{name}: the bass before the first kick is {before - between:+.2f} dB off its level between kicks")
    if under > between - 6.0:
        sys.exit(f"{name}: the kicks duck the bass by only {between - under:.2f} dB")


if __name__ == "__main__":
    main()
