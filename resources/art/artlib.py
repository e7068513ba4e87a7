"""Shared helpers for the Tarvo2 art: palette, PNG writing and reading, neon strokes, fonts.

Cairo image surfaces stop at 32767 pixels in either direction, but the knob strips are up to
58437 pixels high, so strips are written frame by frame through our own streaming PNG writer.
"""

import math
import struct
import subprocess
import zlib

import cairo
import numpy as np

import storedframes

# Palette (r, g, b in 0..1).
CYAN = (0.16, 0.93, 1.0)
MAGENTA = (1.0, 0.18, 0.82)
WHITE = (1.0, 1.0, 1.0)
LAVENDER = (0.86, 0.82, 1.0)
FACE_TOP = (0.075, 0.066, 0.11)
FACE_BOTTOM = (0.035, 0.03, 0.055)
PURPLE_LIGHT = (0.27, 0.13, 0.42)
PURPLE_DARK = (0.13, 0.055, 0.22)
DARK_TUBE = (0.19, 0.17, 0.25)

FONT_FAMILY = "Play"
# The bold font embedded as the preset-box font and used for every caption.
FONT_FILE = "/usr/share/fonts/opentype/play/Play-Bold.otf"

TAU = 2.0 * math.pi
# Knob sweep, measured clockwise from twelve o'clock: about seven o'clock to five o'clock.
SWEEP_START = math.radians(-135.0)
SWEEP_END = math.radians(135.0)


def check_font():
    """Fails loudly if fontconfig would substitute another family for the caption font."""
    found = subprocess.run(["fc-match", "-f", "%{family}", f"{FONT_FAMILY}:bold"],
                           capture_output=True, text=True, check=False).stdout
    if FONT_FAMILY not in found.split(","):
        raise SystemExit(f"font family '{FONT_FAMILY}' is not installed (Debian package fonts-play)")


def sweep_angle(fraction):
    return SWEEP_START + (SWEEP_END - SWEEP_START) * fraction


def polar(cx, cy, radius, angle):
    """Point at `angle` clockwise from twelve o'clock."""
    return cx + radius * math.sin(angle), cy - radius * math.cos(angle)


def arc_cw(ctx, cx, cy, radius, a0, a1):
    """Adds a clockwise arc between two clock angles (cairo measures from three o'clock)."""
    ctx.arc(cx, cy, radius, a0 - math.pi / 2, a1 - math.pi / 2)


def new_surface(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    return surface, cairo.Context(surface)


def clear(ctx):
    ctx.save()
    ctx.set_operator(cairo.OPERATOR_CLEAR)
    ctx.paint()
    ctx.restore()


def rgba(colour, alpha=1.0):
    return (colour[0], colour[1], colour[2], alpha)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def glow_stroke(ctx, colour, width, intensity=1.0, spread=4.0, core=WHITE, core_mix=0.55):
    """Strokes the current path as a neon tube: soft halo layers, the coloured tube, a pale core."""
    path = ctx.copy_path()
    ctx.save()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    layers = 6
    for i in range(layers, 0, -1):
        t = i / layers
        ctx.new_path()
        ctx.append_path(path)
        ctx.set_line_width(width * (1.0 + spread * t))
        ctx.set_source_rgba(*colour, 0.10 * intensity * (1.0 - t * 0.6))
        ctx.stroke()
    ctx.new_path()
    ctx.append_path(path)
    ctx.set_line_width(width)
    ctx.set_source_rgba(*colour, min(1.0, intensity))
    ctx.stroke()
    ctx.new_path()
    ctx.append_path(path)
    ctx.set_line_width(width * 0.4)
    ctx.set_source_rgba(*mix(colour, core, core_mix), min(1.0, intensity))
    ctx.stroke()
    ctx.restore()
    ctx.new_path()


def neon_tube(ctx, colour, width, lit, intensity=1.0, spread=2.5, core_mix=0.55):
    """Strokes the current path as a neon tube, glowing when lit, a dark glass tube otherwise."""
    if lit:
        glow_stroke(ctx, colour, width, intensity=intensity, spread=spread, core_mix=core_mix)
        return
    path = ctx.copy_path()
    ctx.save()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    for line_width, source in ((width * 1.7, (0, 0, 0, 0.55)), (width, (*DARK_TUBE, 1)),
                               (width * 0.35, (1, 1, 1, 0.07))):
        ctx.new_path()
        ctx.append_path(path)
        ctx.set_line_width(line_width)
        ctx.set_source_rgba(*source)
        ctx.stroke()
    ctx.restore()
    ctx.new_path()


def metal_block(ctx, x, y, w, h, radius, shadow=4.0):
    """A dark brushed-metal cap lit from above, with its drop shadow."""
    rounded_rect(ctx, x - shadow * 0.5, y + shadow * 0.75, w + shadow, h + shadow, radius + 1)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.fill()
    body = cairo.LinearGradient(0, y, 0, y + h)
    body.add_color_stop_rgb(0, 0.40, 0.39, 0.46)
    body.add_color_stop_rgb(0.45, 0.18, 0.175, 0.21)
    body.add_color_stop_rgb(0.55, 0.11, 0.105, 0.13)
    body.add_color_stop_rgb(1, 0.19, 0.18, 0.22)
    rounded_rect(ctx, x, y, w, h, radius)
    ctx.set_source(body)
    ctx.fill_preserve()
    ctx.set_source_rgba(1, 1, 1, 0.26)
    ctx.set_line_width(1.2)
    ctx.stroke()


def text_path(ctx, text, size, x, y, align="centre", spacing=0.0, weight=cairo.FONT_WEIGHT_BOLD):
    """Adds `text` to the path with its baseline at y; align is 'left', 'centre' or 'right'."""
    ctx.select_font_face(FONT_FAMILY, cairo.FONT_SLANT_NORMAL, weight)
    ctx.set_font_size(size)
    widths = [ctx.text_extents(ch).x_advance for ch in text]
    total = sum(widths) + spacing * max(0, len(text) - 1)
    start = {"left": x, "centre": x - total / 2.0, "right": x - total}[align]
    for ch, w in zip(text, widths):
        ctx.move_to(start, y)
        ctx.text_path(ch)
        start += w + spacing
    return total


def caption(ctx, text, size, x, y, colour, glow=0.35, align="centre", spacing=0.0):
    """Printed caption with a faint glow of its own colour; y is the vertical centre."""
    ctx.select_font_face(FONT_FAMILY, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    ascent = ctx.font_extents()[0]
    baseline = y + ascent * 0.36
    ctx.new_path()
    text_path(ctx, text, size, x, baseline, align, spacing)
    path = ctx.copy_path()
    ctx.save()
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    for width, alpha in ((size * 0.45, 0.05), (size * 0.25, 0.08), (size * 0.1, 0.12)):
        ctx.new_path()
        ctx.append_path(path)
        ctx.set_line_width(width)
        ctx.set_source_rgba(*colour, alpha * glow / 0.35)
        ctx.stroke()
    ctx.new_path()
    ctx.append_path(path)
    ctx.set_source_rgba(*colour, 1.0)
    ctx.fill()
    ctx.restore()


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2.0, h / 2.0)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def slanted_rect(ctx, x, y, w, h, slant):
    """Parallelogram whose top edge is shifted right by `slant`."""
    ctx.move_to(x, y + h)
    ctx.line_to(x + slant, y)
    ctx.line_to(x + slant + w, y)
    ctx.line_to(x + w, y + h)
    ctx.close_path()


# ----------------------------------------------------------------------------- PNG files

def surface_to_rgba(surface):
    """Straight-alpha RGBA array (h, w, 4) of a cairo ARGB32 surface."""
    surface.flush()
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    bgra = np.ndarray((h, stride // 4, 4), np.uint8, surface.get_data())[:, :w]
    alpha = bgra[..., 3].astype(np.uint32)
    out = np.empty((h, w, 4), np.uint8)
    safe = np.maximum(alpha, 1)
    for dst, src in ((0, 2), (1, 1), (2, 0)):
        channel = (bgra[..., src].astype(np.uint32) * 255 + safe // 2) // safe
        out[..., dst] = np.where(alpha > 0, np.minimum(channel, 255), 0)
    out[..., 3] = bgra[..., 3]
    return out


def _chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


class PngWriter:
    """Streams an RGBA (or RGB when `opaque`) PNG band by band, using the Up filter."""

    def __init__(self, path, width, height, opaque=False, level=6):
        self.file = open(path, "wb")
        self.width, self.height, self.rows = width, height, 0
        self.channels = 3 if opaque else 4
        self.compressor = zlib.compressobj(level)
        self.previous = np.zeros((width * self.channels,), np.uint8)
        self.file.write(b"\x89PNG\r\n\x1a\n")
        self.file.write(_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8,
                                                    2 if opaque else 6, 0, 0, 0)))

    def add(self, pixels):
        """Appends rows given as an (h, width, 4) straight-alpha RGBA array."""
        rows = np.ascontiguousarray(pixels[..., :self.channels]).reshape(len(pixels), -1)
        above = np.vstack([self.previous[None, :], rows[:-1]])
        filtered = np.empty((len(rows), rows.shape[1] + 1), np.uint8)
        filtered[:, 0] = 2
        filtered[:, 1:] = rows - above  # wraps modulo 256 as PNG expects
        self.previous = rows[-1].copy()
        self.rows += len(rows)
        self._emit(self.compressor.compress(filtered.tobytes()))

    def add_surface(self, surface):
        self.add(surface_to_rgba(surface))

    def _emit(self, data):
        if data:
            self.file.write(_chunk(b"IDAT", data))

    def close(self):
        if self.rows != self.height:
            raise ValueError(f"wrote {self.rows} rows, expected {self.height}")
        self._emit(self.compressor.flush())
        self.file.write(_chunk(b"IEND", b""))
        self.file.close()


def _premultiplied(surface):
    """The surface's pixels as packed uint32 (h, w), cairo's native premultiplied ARGB."""
    surface.flush()
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    return np.ndarray((h, stride // 4), np.uint32, surface.get_data())[:, :w].copy()


def _channels(packed):
    """(n,) packed ARGB -> (n, 4) float premultiplied [a, r, g, b]."""
    return np.stack([(packed >> s) & 0xFF for s in (24, 16, 8, 0)], axis=1).astype(np.float64)


def _median_cut(colours, weights, count):
    """Splits the weighted colour cloud into `count` boxes; returns each box's weighted mean."""
    boxes = [np.arange(len(colours))]

    def spread(idx):
        w = weights[idx][:, None]
        mean = (colours[idx] * w).sum(0) / w.sum()
        return ((colours[idx] - mean) ** 2 * w).sum(0)

    spreads = [spread(boxes[0])]
    while len(boxes) < count:
        scores = [s.sum() if len(b) > 1 else -1.0 for b, s in zip(boxes, spreads)]
        worst = int(np.argmax(scores))
        if scores[worst] <= 0:
            break
        idx = boxes.pop(worst)
        axis = int(np.argmax(spreads.pop(worst)))
        order = idx[np.argsort(colours[idx, axis], kind="stable")]
        cumulative = np.cumsum(weights[order])
        cut = int(np.searchsorted(cumulative, cumulative[-1] / 2.0))
        cut = min(max(cut, 1), len(order) - 1)
        for part in (order[:cut], order[cut:]):
            boxes.append(part)
            spreads.append(spread(part))
    return np.array([(colours[b] * weights[b][:, None]).sum(0) / weights[b].sum() for b in boxes])


class StripPalette:
    """The 8-bit palette of one film strip (index 0 = fully transparent).

    It is cut from sample frames in premultiplied space, where a colour's error counts in
    proportion to how much it covers what lies beneath. Every picture of the strip, the whole
    strip and each of its frames, is written with this one palette, so they hold the same pixels.
    """

    def __init__(self, samples):
        packed = np.concatenate([_premultiplied(s).reshape(-1) for s in samples])
        packed = packed[(packed >> 24) != 0]
        unique, counts = np.unique(packed, return_counts=True)
        palette = _median_cut(_channels(unique), counts.astype(np.float64), 255)
        self.palette = np.vstack([np.zeros((1, 4)), palette])  # premultiplied a, r, g, b
        self.palette_norms = (self.palette ** 2).sum(1)
        self.known = np.zeros(1, np.uint32)  # starts with transparent black -> index 0
        self.known_index = np.zeros(1, np.uint8)
        alpha = np.clip(np.round(self.palette[:, 0]), 0, 255)
        straight = np.where(alpha[:, None] > 0,
                            self.palette[:, 1:] * 255.0 / np.maximum(alpha[:, None], 1), 0)
        rgb = np.clip(np.round(straight), 0, 255).astype(np.uint8)
        self.rgb, self.alpha = rgb, alpha.astype(np.uint8)  # straight colours, as the PNGs hold them
        self.chunks = _chunk(b"PLTE", rgb.tobytes()) + _chunk(b"tRNS",
                                                               alpha.astype(np.uint8).tobytes())

    def _nearest(self, packed):
        colours = _channels(packed)
        # |c - p|^2 = |c|^2 - 2 c.p + |p|^2; |c|^2 is the same for every p
        scores = self.palette_norms[None, :] - 2.0 * colours @ self.palette.T
        best = np.argmin(scores, axis=1).astype(np.uint8)
        best[(packed >> 24) == 0] = 0
        return best

    def indices(self, surface):
        """Palette index of every pixel of a cairo surface, (h, w) uint8."""
        packed = _premultiplied(surface)
        # Most colours recur from frame to frame, so matches are cached by colour.
        unique, inverse = np.unique(packed, return_inverse=True)
        slot = np.minimum(np.searchsorted(self.known, unique), len(self.known) - 1)
        found = self.known[slot] == unique
        best = np.zeros(len(unique), np.uint8)
        best[found] = self.known_index[slot[found]]
        fresh = unique[~found]
        if len(fresh):
            best[~found] = self._nearest(fresh)
            keys = np.concatenate([self.known, fresh])
            order = np.argsort(keys, kind="stable")
            self.known = keys[order]
            self.known_index = np.concatenate([self.known_index, best[~found]])[order]
        return best[inverse].reshape(packed.shape)


class IndexedPngWriter:
    """Streams an 8-bit indexed PNG with transparency into a binary file object, band by band."""

    def __init__(self, file, width, height, palette, level=9):
        self.file, self.palette = file, palette
        self.width, self.height, self.rows = width, height, 0
        self.compressor = zlib.compressobj(level)
        self.file.write(b"\x89PNG\r\n\x1a\n")
        self.file.write(_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)))
        self.file.write(palette.chunks)

    def add_indices(self, indices):
        lines = np.zeros((indices.shape[0], indices.shape[1] + 1), np.uint8)  # filter 0: none
        lines[:, 1:] = indices
        self.rows += indices.shape[0]
        data = self.compressor.compress(lines.tobytes())
        if data:
            self.file.write(_chunk(b"IDAT", data))

    def close(self):
        if self.rows != self.height:
            raise ValueError(f"wrote {self.rows} rows, expected {self.height}")
        self.file.write(_chunk(b"IDAT", self.compressor.flush()))
        self.file.write(_chunk(b"IEND", b""))


def write_indexed_strip(path, frames, render):
    """Renders frames 0..frames-1 with `render(k)` (returns the same surface each time) into one
    indexed PNG at `path` and a stored-frames file (storedframes.py) at `path` + ".frames"."""
    sample_frames = sorted({round(i * (frames - 1) / 8) for i in range(9)})
    samples = []
    for k in sample_frames:
        surface = render(k)
        copy = cairo.ImageSurface(cairo.FORMAT_ARGB32, surface.get_width(), surface.get_height())
        ctx = cairo.Context(copy)
        ctx.set_source_surface(surface)
        ctx.paint()
        samples.append(copy)
    first = samples[0]
    width, frame_height = first.get_width(), first.get_height()
    palette = StripPalette(samples)
    all_indices = []
    with open(path, "wb") as strip_file:
        strip = IndexedPngWriter(strip_file, width, frame_height * frames, palette)
        for k in range(frames):
            indices = palette.indices(render(k))
            strip.add_indices(indices)
            all_indices.append(indices)
        strip.close()
    with open(path + ".frames", "wb") as f:
        f.write(storedframes.encode(palette.rgb, palette.alpha, np.stack(all_indices)))


def write_png(path, surface, opaque=False):
    writer = PngWriter(path, surface.get_width(), surface.get_height(), opaque)
    writer.add_surface(surface)
    writer.close()


def read_png(path, first_row=0, num_rows=None):
    """Reads rows of an 8-bit RGB or RGBA, non-interlaced PNG as straight RGBA (h, w, 4).

    Only rows up to the requested band are decoded, so one frame near the top of a tall strip
    is quick to fetch.
    """
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG file")
    pos, idat, header, plte, trns = 8, [], None, None, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"PLTE":
            plte = np.frombuffer(body, np.uint8).reshape(-1, 3)
        elif kind == b"tRNS":
            trns = body
        pos += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 3, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB, RGBA or indexed non-interlaced PNGs are read")
    channels = {2: 3, 3: 1, 6: 4}[colour_type]
    if num_rows is None:
        num_rows = height - first_row
    stride = width * channels + 1
    needed = (first_row + num_rows) * stride
    decompressor = zlib.decompressobj()
    raw = bytearray()
    for block in idat:
        raw += decompressor.decompress(block, needed - len(raw))
        if len(raw) >= needed:
            break
    rows = np.frombuffer(bytes(raw[:needed]), np.uint8).reshape(-1, stride)
    out = np.zeros((num_rows, width, 4), np.uint8)
    out[..., 3] = 255
    previous = np.zeros(width * channels, np.int32)
    for y in range(first_row + num_rows):
        kind, line = rows[y, 0], rows[y, 1:].astype(np.int32)
        if kind == 0:
            current = line
        elif kind == 1:
            current = _unfilter_sub(line, channels)
        elif kind == 2:
            current = (line + previous) & 0xFF
        else:
            current = _unfilter_slow(kind, line, previous, channels)
        previous = current
        if y >= first_row:
            if colour_type == 3:
                out[y - first_row, :, :3] = plte[current]
                alpha = np.full(len(plte), 255, np.uint8)
                alpha[:len(trns)] = np.frombuffer(trns, np.uint8)
                out[y - first_row, :, 3] = alpha[current]
            else:
                out[y - first_row, :, :channels] = current.reshape(width, channels)
    return out


def _unfilter_sub(line, channels):
    px = line.reshape(-1, channels)
    return (np.cumsum(px, axis=0) & 0xFF).reshape(-1)


def _unfilter_slow(kind, line, previous, channels):
    out = np.zeros_like(line)
    for i in range(len(line)):
        a = out[i - channels] if i >= channels else 0
        b = previous[i]
        c = previous[i - channels] if i >= channels else 0
        if kind == 3:
            pred = (a + b) // 2
        else:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
        out[i] = (line[i] + pred) & 0xFF
    return out


def rgba_to_surface(pixels):
    """Cairo ARGB32 surface (premultiplied) from a straight-alpha RGBA array."""
    h, w = pixels.shape[:2]
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    stride = surface.get_stride()
    buf = np.ndarray((h, stride // 4, 4), np.uint8, surface.get_data())[:, :w]
    alpha = pixels[..., 3].astype(np.uint32)
    for dst, src in ((2, 0), (1, 1), (0, 2)):
        buf[..., dst] = (pixels[..., src].astype(np.uint32) * alpha + 127) // 255
    buf[..., 3] = pixels[..., 3]
    surface.mark_dirty()
    return surface
