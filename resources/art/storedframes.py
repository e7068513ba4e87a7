"""The stored form of a film strip that the editor shows one frame at a time.

Neighbouring frames of a knob differ only where the pointer, the lit arc and the grip move, so
a strip is stored as one base frame (each pixel's most common palette index over all frames)
plus, for each frame, which pixels differ from the base and their indices. Every frame decodes
on its own, from the base and its own record, to exactly the pixels of the indexed strip.

Layout, integers little-endian uint32:
  "T2FD", width, frame height, frame count,
  palette: 256 entries of straight-alpha r, g, b, a bytes (unused entries zero),
  frame count + 2 offsets from the start of the file: record j spans offsets[j] to
  offsets[j + 1]; record 0 is the base, record k + 1 is frame k,
  the records, each one zlib stream:
    base: width x frame height palette indices, row by row;
    frame: a bit per pixel, row by row, most significant bit first, set where the frame differs
    from the base (width x frame height bits rounded up to whole bytes), then the indices of the
    set pixels in the same order.
"""

import struct
import zlib

import numpy as np

MAGIC = b"T2FD"


def most_common(frames):
    """Per pixel, the index found in most of the (n, h, w) frames (the lowest of a tie)."""
    ordered = np.sort(frames.reshape(len(frames), -1), axis=0)
    best = ordered[0].copy()
    best_run = np.ones(ordered.shape[1], np.int32)
    run = np.ones(ordered.shape[1], np.int32)
    for k in range(1, len(ordered)):
        run = np.where(ordered[k] == ordered[k - 1], run + 1, 1)
        longer = run > best_run
        best[longer] = ordered[k][longer]
        best_run = np.maximum(best_run, run)
    return best.reshape(frames.shape[1:])


def encode(rgb, alpha, frames):
    """The stored strip of `frames` ((n, h, w) uint8 palette indices) with the palette's straight
    colours `rgb` ((m, 3) uint8) and `alpha` ((m,) uint8), m <= 256."""
    count, height, width = frames.shape
    palette = np.zeros((256, 4), np.uint8)
    palette[:len(rgb), :3] = rgb
    palette[:len(alpha), 3] = alpha
    base = most_common(frames)
    records = [zlib.compress(base.tobytes(), 9)]
    for frame in frames:
        differs = (frame != base).reshape(-1)
        records.append(zlib.compress(np.packbits(differs).tobytes()
                                     + frame.reshape(-1)[differs].tobytes(), 9))
    header = MAGIC + struct.pack("<III", width, height, count) + palette.tobytes()
    offset = len(header) + 4 * (len(records) + 1)
    offsets = []
    for record in records:
        offsets.append(offset)
        offset += len(record)
    offsets.append(offset)
    data = header + struct.pack(f"<{len(offsets)}I", *offsets) + b"".join(records)
    if not np.array_equal(decode(data)[1], frames):
        raise AssertionError("stored frames do not decode to the strip")  # never ship a wrong face
    return data


def decode(data):
    """(palette (256, 4) straight rgba, frames (n, h, w) indices) of a stored strip."""
    if data[:4] != MAGIC:
        raise ValueError("not a stored strip")
    width, height, count = struct.unpack("<III", data[4:16])
    palette = np.frombuffer(data[16:16 + 1024], np.uint8).reshape(256, 4)
    table = 16 + 1024
    offsets = struct.unpack(f"<{count + 2}I", data[table:table + 4 * (count + 2)])
    record = [zlib.decompress(data[offsets[j]:offsets[j + 1]]) for j in range(count + 2 - 1)]
    base = np.frombuffer(record[0], np.uint8)
    mask_bytes = (width * height + 7) // 8
    frames = np.empty((count, height * width), np.uint8)
    for k in range(count):
        differs = np.unpackbits(np.frombuffer(record[k + 1][:mask_bytes], np.uint8))
        differs = differs[:width * height].astype(bool)
        frames[k] = base
        frames[k][differs] = np.frombuffer(record[k + 1][mask_bytes:], np.uint8)
    return palette, frames.reshape(count, height, width)
