"""Two-frame pictures (switches, lamps, preset buttons), the meter bars, the gain-reduction bars
and the maker's mark."""

import math

import cairo

import layout

from artlib import (CYAN, MAGENTA, WHITE, clear, glow_stroke, metal_block, mix, neon_tube,
                    new_surface, rounded_rect, slanted_rect, text_path, write_indexed_strip,
                    write_png)


def _two_frames(width, height, draw):
    """A surface holding draw(ctx, 0) on top and draw(ctx, 1) below it."""
    surface, ctx = new_surface(width, height * 2)
    for frame in (0, 1):
        ctx.save()
        ctx.translate(0, frame * height)
        ctx.rectangle(0, 0, width, height)
        ctx.clip()
        draw(ctx, frame)
        ctx.restore()
    return surface


# ----------------------------------------------------------------------------- slide switches

SWITCH_W, SWITCH_H = 170, 102
# The track sits in the lower part of the frame; the face prints ON / OFF above it.
TRACK = (16, 44, 138, 50)


def _slide_switch(ctx, colour, lit, knob_right):
    x, y, w, h = TRACK
    r = h / 2.0
    # recess
    rounded_rect(ctx, x - 3, y - 3, w + 6, h + 6, r + 3)
    ctx.set_source_rgba(0, 0, 0, 0.7)
    ctx.fill()
    well = cairo.LinearGradient(0, y, 0, y + h)
    if lit:
        well.add_color_stop_rgb(0, *mix((0.02, 0.02, 0.04), colour, 0.18))
        well.add_color_stop_rgb(1, *mix((0.02, 0.02, 0.04), colour, 0.38))
    else:
        well.add_color_stop_rgb(0, 0.03, 0.028, 0.045)
        well.add_color_stop_rgb(1, 0.07, 0.065, 0.09)
    rounded_rect(ctx, x, y, w, h, r)
    ctx.set_source(well)
    ctx.fill()
    rounded_rect(ctx, x + 1, y + 1, w - 2, h - 2, r - 1)
    neon_tube(ctx, colour, 2.6, lit, intensity=0.9)
    # thumb
    tw = w * 0.5
    tx = x + w - tw - 4 if knob_right else x + 4
    ty, th = y + 4, h - 8
    metal_block(ctx, tx, ty, tw, th, th / 2.0, shadow=3)
    # grip lines on the thumb
    cx = tx + tw / 2.0
    for dx in (-9, 0, 9):
        ctx.move_to(cx + dx, ty + th * 0.28)
        ctx.line_to(cx + dx, ty + th * 0.72)
        ctx.set_source_rgba(0, 0, 0, 0.55)
        ctx.set_line_width(2.2)
        ctx.stroke()
        ctx.move_to(cx + dx + 1.3, ty + th * 0.28)
        ctx.line_to(cx + dx + 1.3, ty + th * 0.72)
        ctx.set_source_rgba(1, 1, 1, 0.18)
        ctx.set_line_width(1)
        ctx.stroke()
    # indicator lamp in the uncovered half of the track
    lx = x + w * 0.75 if not knob_right else x + w * 0.25
    ctx.arc(lx, y + h / 2.0, 5.5, 0, 2 * math.pi)
    if lit:
        ctx.set_source_rgba(*mix(colour, WHITE, 0.5), 1)
        ctx.fill()
        ctx.arc(lx, y + h / 2.0, 5.5, 0, 2 * math.pi)
        glow_stroke(ctx, colour, 3, spread=3)
    else:
        ctx.set_source_rgba(0.12, 0.11, 0.15, 1)
        ctx.fill()


def power_switch(path):
    # frame 0: lit, knob at the ON (left) side; frame 1: dark, knob at the OFF (right) side
    write_png(path, _two_frames(SWITCH_W, SWITCH_H,
                                lambda ctx, f: _slide_switch(ctx, CYAN, f == 0, f == 1)))


def h1h2_switch(path):
    # both lit; frame 0 knob at H1 (left), frame 1 at H2 (right)
    write_png(path, _two_frames(SWITCH_W, SWITCH_H,
                                lambda ctx, f: _slide_switch(ctx, MAGENTA, True, f == 1)))


# ----------------------------------------------------------------------------- maker's mark

def mark_path(ctx, cx, cy, r):
    """Norvale's mark: a ring around an N drawn as one sharp wave stroke."""
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    s = r * 0.48
    ctx.move_to(cx - s, cy + s * 0.95)
    ctx.line_to(cx - s, cy - s * 0.95)
    ctx.line_to(cx + s, cy + s * 0.95)
    ctx.line_to(cx + s, cy - s * 0.95)


def draw_mark(ctx, cx, cy, r, colour, lit=True, width=None):
    mark_path(ctx, cx, cy, r)
    neon_tube(ctx, colour, width or r * 0.12, lit, spread=2.6)


def icon_lamp(path):
    # frame 0 lit, frame 1 dark
    size = 181

    def draw(ctx, frame):
        draw_mark(ctx, size / 2.0, size / 2.0, size * 0.30, MAGENTA, lit=(frame == 0),
                  width=size * 0.04)

    write_png(path, _two_frames(size, size, draw))


# ----------------------------------------------------------------------------- product lamp

def product_lamp(path):
    # frame 0 dark lettering, frame 1 lit
    w, h = 437, 115

    def draw(ctx, frame):
        lit = frame == 1
        ctx.new_path()
        text_path(ctx, "TARVO", 78, w / 2.0 - 26, 84, align="centre", spacing=10)
        letters = ctx.copy_path()
        ctx.new_path()
        end = w / 2.0 - 26 + text_width(ctx, "TARVO", 78, 10) / 2.0
        text_path(ctx, "2", 78, end + 14, 84, align="left")
        two = ctx.copy_path()
        for path, colour in ((letters, CYAN), (two, MAGENTA)):
            ctx.new_path()
            ctx.append_path(path)
            neon_tube(ctx, colour, 3.4, lit, spread=2.2, core_mix=0.6)
        # underline bar
        ctx.move_to(70, 101)
        ctx.line_to(w - 70, 101)
        neon_tube(ctx, MAGENTA, 2.4, lit, intensity=0.8, spread=2.0)

    write_png(path, _two_frames(w, h, draw))


def text_width(ctx, text, size, spacing):
    ctx.save()
    ctx.new_path()
    total = text_path(ctx, text, size, 0, 0, spacing=spacing)
    ctx.new_path()
    ctx.restore()
    return total


# ----------------------------------------------------------------------------- meter bars

METER_W, METER_H, METER_FRAMES = 592, 100, 15
SEGMENTS = 20
HOT_SEGMENTS = 3


def _segment_x(i):
    """Left edge of segment i counted from the inner (centre-side) end of a right-hand bar."""
    pitch = (METER_W - 40) / SEGMENTS
    return 14 + i * pitch, pitch * 0.72


def _meter_frame(ctx, frame, mirrored):
    clear(ctx)
    lit = round(frame * SEGMENTS / (METER_FRAMES - 1))
    ctx.save()
    if mirrored:
        ctx.translate(METER_W, 0)
        ctx.scale(-1, 1)
    y, h, slant = 26, 48, 11
    for i in range(SEGMENTS):
        x, w = _segment_x(i)
        hot = i >= SEGMENTS - HOT_SEGMENTS
        colour = MAGENTA if hot else CYAN
        slanted_rect(ctx, x, y, w, h, slant)
        if i < lit:
            path = ctx.copy_path()
            glow_stroke(ctx, colour, 2.5, spread=3.0, intensity=0.9)
            ctx.append_path(path)
            face = cairo.LinearGradient(0, y, 0, y + h)
            face.add_color_stop_rgb(0, *mix(colour, WHITE, 0.55))
            face.add_color_stop_rgb(0.45, *mix(colour, WHITE, 0.15))
            face.add_color_stop_rgb(1, *mix(colour, (0, 0, 0), 0.2))
            ctx.set_source(face)
            ctx.fill()
        else:
            path = ctx.copy_path()
            ctx.set_source_rgba(*mix((0.05, 0.045, 0.07), colour, 0.1), 1)
            ctx.fill()
            ctx.append_path(path)
            ctx.set_source_rgba(*colour, 0.16)
            ctx.set_line_width(1.5)
            ctx.stroke()
    ctx.restore()


def meter_strip(path, mirrored):
    """The right bar grows from its left (inner) end; the left bar is its mirror image."""
    surface, ctx = new_surface(METER_W, METER_H)

    def render(k):
        _meter_frame(ctx, k, mirrored)
        return surface

    write_indexed_strip(path, METER_FRAMES, render)


# ----------------------------------------------------------------------------- gain-reduction bars

GR_W, GR_H = layout.STRIPS["gr_meter_strip"][:2]
GR_H //= layout.STRIPS["gr_meter_strip"][2]
GR_SEGMENTS = len(layout.GR_STEPS_DB)
GR_HOT_FROM = layout.GR_STEPS_DB.index(12)  # the deepest steps light magenta
GR_SLANT = 5


def gr_segment(i):
    """(x, width) of segment i of a gain-reduction bar, counted from its left (0 dB) end, in the
    strip's pixels; the face prints its scale under these."""
    pitch = (GR_W - 6 - GR_SLANT) / GR_SEGMENTS
    return 3 + i * pitch, pitch * 0.74


def _gr_segment_path(ctx, i):
    x, w = gr_segment(i)
    slanted_rect(ctx, x, 4, w, GR_H - 8, GR_SLANT)


def _gr_colour(i):
    return MAGENTA if i >= GR_HOT_FROM else CYAN


def _gr_bar_frame(ctx, lit):
    clear(ctx)
    for i in range(GR_SEGMENTS):
        colour = _gr_colour(i)
        _gr_segment_path(ctx, i)
        path = ctx.copy_path()
        if i < lit:
            glow_stroke(ctx, colour, 1.6, spread=2.0, intensity=0.8)
            ctx.append_path(path)
            face = cairo.LinearGradient(0, 4, 0, GR_H - 4)
            face.add_color_stop_rgb(0, *mix(colour, WHITE, 0.5))
            face.add_color_stop_rgb(0.5, *mix(colour, WHITE, 0.12))
            face.add_color_stop_rgb(1, *mix(colour, (0, 0, 0), 0.2))
            ctx.set_source(face)
            ctx.fill()
        else:
            ctx.set_source_rgba(*mix((0.05, 0.045, 0.07), colour, 0.1), 1)
            ctx.fill()
            ctx.append_path(path)
            ctx.set_source_rgba(*colour, 0.16)
            ctx.set_line_width(1.2)
            ctx.stroke()


def _gr_hold_frame(ctx, held):
    """Frame `held` marks segment held - 1 with a white-hot outline; frame 0 is empty."""
    clear(ctx)
    if held == 0:
        return
    _gr_segment_path(ctx, held - 1)
    glow_stroke(ctx, _gr_colour(held - 1), 2.0, spread=2.5, intensity=1.0, core_mix=0.85)


def gr_meter_strip(path):
    """Frame k lights the first k segments of a gain-reduction bar (k = 0: all dark)."""
    surface, ctx = new_surface(GR_W, GR_H)

    def render(k):
        _gr_bar_frame(ctx, k)
        return surface

    write_indexed_strip(path, GR_SEGMENTS + 1, render)


def gr_hold_strip(path):
    """The peak-hold mark drawn over a bar: frame k outlines segment k - 1, frame 0 nothing."""
    surface, ctx = new_surface(GR_W, GR_H)

    def render(k):
        _gr_hold_frame(ctx, k)
        return surface

    write_indexed_strip(path, GR_SEGMENTS + 1, render)


# ----------------------------------------------------------------------------- preset buttons

BUTTON = 28
GREEN = (0.25, 1.0, 0.45)
RED = (1.0, 0.18, 0.2)


def _cross(ctx, frame):
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for width, colour in (((5.4, RED), (2.6, WHITE)) if frame else ((2.6, WHITE),)):
        ctx.move_to(8, 8)
        ctx.line_to(20, 20)
        ctx.move_to(20, 8)
        ctx.line_to(8, 20)
        ctx.set_source_rgba(*colour, 1)
        ctx.set_line_width(width)
        ctx.stroke()


def _floppy(ctx, frame):
    colour = GREEN if frame else WHITE
    ctx.set_source_rgba(*colour, 1)
    # body with the clipped corner
    ctx.move_to(6, 5)
    ctx.line_to(19, 5)
    ctx.line_to(23, 9)
    ctx.line_to(23, 23)
    ctx.line_to(5, 23)
    ctx.line_to(5, 5)
    ctx.close_path()
    # shutter and label cut out
    ctx.rectangle(9, 6.5, 8, 5)
    ctx.rectangle(8, 15, 12, 6.5)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.fill()
    ctx.rectangle(14, 7.5, 2, 3)
    ctx.fill()


def _chevron(ctx, frame, pointing_left):
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    tip, back = (10, 17) if pointing_left else (18, 11)
    if frame:
        ctx.move_to(back, 7)
        ctx.line_to(tip, 14)
        ctx.line_to(back, 21)
        ctx.set_source_rgba(1, 1, 1, 0.25)
        ctx.set_line_width(6)
        ctx.stroke()
    ctx.move_to(back, 7)
    ctx.line_to(tip, 14)
    ctx.line_to(back, 21)
    ctx.set_source_rgba(*WHITE, 1)
    ctx.set_line_width(3)
    ctx.stroke()


def preset_button(path, kind):
    draw = {"delete_button": _cross, "save_button": _floppy,
            "previous_button": lambda ctx, f: _chevron(ctx, f, True),
            "next_button": lambda ctx, f: _chevron(ctx, f, False)}[kind]
    write_png(path, _two_frames(BUTTON, BUTTON, draw))
