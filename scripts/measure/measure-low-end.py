#!/usr/bin/python3
"""What a renderer leaves below 40 Hz of a 1 kHz sine, at every host rate and "os" choice.

usage: scripts/measure/measure-low-end.py [RENDERER] [LEVEL_DBFS]
RENDERER defaults to build/bin/tarvo2-render. For each rate it writes a 3 s stereo sine as a
32-bit float WAV, renders it with --float at each choice and prints, for channel 0 over 1.5 to
2.5 s, the RMS of everything below 40 Hz (from a Hann-windowed spectrum) and the DC, in dBFS.
"""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np


def write_wav(path, x, rate):
    data = x.astype('<f4').tobytes()
    channels = x.shape[1]
    fmt = struct.pack('<HHIIHH', 3, channels, rate, rate * 4 * channels, 4 * channels, 32)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(data)) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<I', len(fmt)) + fmt)
        f.write(b'data' + struct.pack('<I', len(data)) + data)


def read_wav(path):
    raw = open(path, 'rb').read()
    pos, channels, rate, bits, code = 12, 0, 0, 0, 0
    while pos < len(raw):
        tag, size = raw[pos:pos + 4], struct.unpack('<I', raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if tag == b'fmt ':
            code, channels, rate = struct.unpack('<HHI', body[:8])
            bits = struct.unpack('<H', body[14:16])[0]
            if code == 0xFFFE:
                code = struct.unpack('<H', body[24:26])[0]
        elif tag == b'data':
            assert code == 3 and bits == 32, 'expected 32-bit float samples'
            return np.frombuffer(body, '<f4').reshape(-1, channels), rate
        pos += 8 + size + (size & 1)
    raise ValueError('no data chunk in ' + path)


def low_end(x, rate):
    seg = x[int(1.5 * rate):int(2.5 * rate)].astype(np.float64)
    w = np.hanning(len(seg))
    spectrum = np.fft.rfft(seg * w)
    freqs = np.fft.rfftfreq(len(seg), 1.0 / rate)
    power = np.abs(spectrum) ** 2
    power[1:] *= 2.0
    rms = np.sqrt(power[freqs < 40.0].sum() / (len(seg) * (w ** 2).sum()))
    db = lambda v: 20.0 * np.log10(max(v, 1e-20))
    return db(rms), db(abs(seg.mean()))


def main():
    renderer = sys.argv[1] if len(sys.argv) > 1 else 'build/bin/tarvo2-render'
    level = float(sys.argv[2]) if len(sys.argv) > 2 else -20.0
    with tempfile.TemporaryDirectory() as tmp:
        print('rate      os    below 40 Hz   DC (dBFS)')
        for rate in (44100, 48000, 96000, 192000):
            t = np.arange(3 * rate) / rate
            s = (10 ** (level / 20.0) * np.sin(2 * np.pi * 1000.0 * t)).astype(np.float32)
            src = os.path.join(tmp, 'in.wav')
            write_wav(src, np.stack([s, s], axis=1), rate)
            for os_choice in ('off', '2x', '4x', '8x'):
                out = os.path.join(tmp, 'out.wav')
                subprocess.run([renderer, src, out, '--float', '--quiet', '--set', 'os=' + os_choice], check=True)
                y, _ = read_wav(out)
                rms, dc = low_end(y[:, 0], rate)
                print(f'{rate:<9} {os_choice:<5} {rms:9.1f}   {dc:9.1f}')


if __name__ == '__main__':
    main()
