"""Film strips of the rotary knobs and the Wet/Dry fader.

Every knob frame is built from three fixed layers painted once (the recess with its arc track,
the shaded body, the light reflection) plus the parts that move with the value: the lit arc,
the skirt's grip and the pointer. Only the moving parts are drawn per frame.
"""

import math
import random

import cairo

from artlib import (CYAN, MAGENTA, WHITE, arc_cw, clear, glow_stroke, metal_block, new_surface,
                    polar, rounded_rect, sweep_angle, write_indexed_strip, SWEEP_START)

KNOB_FRAMES = 129
FADER_FRAMES = 130


class KnobStyle:
    def __init__(self, accent, fluted, white_pointer=False):
        self.accent = accent
        self.fluted = fluted
        self.white_pointer = white_pointer


STYLES = {
    "large_knob_a_strip": (453, KnobStyle(MAGENTA, fluted=False)),
    "large_knob_b_strip": (453, KnobStyle(CYAN, fluted=False)),
    "medium_knob_a_strip": (292, KnobStyle(CYAN, fluted=True)),
    "medium_knob_b_strip": (292, KnobStyle(MAGENTA, fluted=True)),
    "small_knob_strip": (153, KnobStyle(CYAN, fluted=True, white_pointer=True)),
}


class KnobGeometry:
    def __init__(self, size):
        self.size = size
        self.c = size / 2.0
        self.arc_r = 0.385 * size
        self.arc_w = 0.026 * size
        self.body_r = 0.295 * size
        self.cap_r = 0.80 * self.body_r


def _recess(size, geo, style):
    surface, ctx = new_surface(size, size)
    c = geo.c
    # soft shadow the knob casts on the face
    shadow = cairo.RadialGradient(c, c + 0.03 * size, geo.body_r * 0.9, c, c + 0.03 * size,
                                  geo.body_r * 1.32)
    shadow.add_color_stop_rgba(0, 0, 0, 0, 0.8)
    shadow.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.set_source(shadow)
    ctx.arc(c, c + 0.03 * size, geo.body_r * 1.32, 0, 2 * math.pi)
    ctx.fill()
    # arc track: a dark groove with a faint accent edge
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    arc_cw(ctx, c, c, geo.arc_r, sweep_angle(0), sweep_angle(1))
    ctx.set_line_width(geo.arc_w * 1.55)
    ctx.set_source_rgba(0.02, 0.015, 0.035, 0.95)
    ctx.stroke()
    arc_cw(ctx, c, c, geo.arc_r, sweep_angle(0), sweep_angle(1))
    ctx.set_line_width(geo.arc_w * 0.55)
    ctx.set_source_rgba(*style.accent, 0.16)
    ctx.stroke()
    return surface


def _body(size, geo, style):
    surface, ctx = new_surface(size, size)
    c, r = geo.c, geo.body_r
    # skirt: dark metal lit from above
    skirt = cairo.LinearGradient(c, c - r, c, c + r)
    skirt.add_color_stop_rgb(0, 0.34, 0.33, 0.40)
    skirt.add_color_stop_rgb(0.5, 0.15, 0.145, 0.18)
    skirt.add_color_stop_rgb(1, 0.06, 0.055, 0.075)
    ctx.arc(c, c, r, 0, 2 * math.pi)
    ctx.set_source(skirt)
    ctx.fill()
    # rim catch-light, bright at the top left
    rim = cairo.LinearGradient(c - r, c - r, c + r, c + r)
    rim.add_color_stop_rgba(0, 1, 1, 1, 0.55)
    rim.add_color_stop_rgba(0.5, 1, 1, 1, 0.06)
    rim.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    ctx.arc(c, c, r - 0.004 * size, 0, 2 * math.pi)
    ctx.set_line_width(0.008 * size)
    ctx.set_source(rim)
    ctx.stroke()
    # the cap sits in a shallow groove
    ctx.arc(c, c, geo.cap_r + 0.012 * size, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.set_line_width(0.014 * size)
    ctx.stroke()
    cap = cairo.RadialGradient(c - 0.35 * r, c - 0.45 * r, 0.05 * r, c, c, geo.cap_r)
    cap.add_color_stop_rgb(0, 0.30, 0.29, 0.35)
    cap.add_color_stop_rgb(1, 0.095, 0.09, 0.115)
    ctx.arc(c, c, geo.cap_r, 0, 2 * math.pi)
    ctx.set_source(cap)
    ctx.fill()
    # spun-metal rings on the cap
    rng = random.Random(size * 7 + (1 if style.fluted else 0))
    step = max(0.9, size / 260.0)
    radius = 1.0
    while radius < geo.cap_r - 1:
        ctx.arc(c, c, radius, 0, 2 * math.pi)
        shade = rng.random()
        if shade > 0.5:
            ctx.set_source_rgba(1, 1, 1, 0.045 * shade)
        else:
            ctx.set_source_rgba(0, 0, 0, 0.08 * shade)
        ctx.set_line_width(step * 0.8)
        ctx.stroke()
        radius += step
    cap_edge = cairo.LinearGradient(c - r, c - r, c + r, c + r)
    cap_edge.add_color_stop_rgba(0, 1, 1, 1, 0.35)
    cap_edge.add_color_stop_rgba(1, 1, 1, 1, 0.02)
    ctx.arc(c, c, geo.cap_r - 0.003 * size, 0, 2 * math.pi)
    ctx.set_line_width(0.006 * size)
    ctx.set_source(cap_edge)
    ctx.stroke()
    return surface


def _reflection(size, geo):
    surface, ctx = new_surface(size, size)
    c, r = geo.c, geo.body_r
    shine = cairo.RadialGradient(c - 0.38 * r, c - 0.5 * r, 0, c - 0.38 * r, c - 0.5 * r, 0.95 * r)
    shine.add_color_stop_rgba(0, 1, 1, 1, 0.16)
    shine.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    ctx.arc(c, c, geo.cap_r, 0, 2 * math.pi)
    ctx.set_source(shine)
    ctx.fill()
    return surface


def _grip(ctx, geo, style, angle):
    """Flutes or knurls round the skirt, turning with the knob."""
    c, r, size = geo.c, geo.body_r, geo.size
    inner, outer = geo.cap_r + 0.025 * size, r - 0.01 * size
    if style.fluted:
        count = 12
        for k in range(count):
            a = angle + k * 2 * math.pi / count
            half = math.pi / count * 0.42
            ctx.move_to(*polar(c, c, inner, a - half * 0.8))
            ctx.line_to(*polar(c, c, outer, a - half))
            arc_cw(ctx, c, c, outer, a - half, a + half)
            ctx.line_to(*polar(c, c, inner, a + half * 0.8))
            ctx.close_path()
            light = 0.5 + 0.5 * math.cos(a + math.pi / 4)  # facing the top-left light
            ctx.set_source_rgba(0, 0, 0, 0.45 - 0.2 * light)
            ctx.fill()
            ctx.move_to(*polar(c, c, inner, a + half * 0.8))
            ctx.line_to(*polar(c, c, outer, a + half))
            ctx.set_source_rgba(1, 1, 1, 0.05 + 0.18 * light)
            ctx.set_line_width(0.004 * size + 0.5)
            ctx.stroke()
    else:
        count = 60
        ctx.set_line_width(0.0045 * size + 0.4)
        for k in range(count):
            a = angle + k * 2 * math.pi / count
            light = 0.5 + 0.5 * math.cos(a + math.pi / 4)
            ctx.move_to(*polar(c, c, inner, a))
            ctx.line_to(*polar(c, c, outer, a))
            ctx.set_source_rgba(0, 0, 0, 0.55)
            ctx.stroke()
            b = a + math.pi / count
            ctx.move_to(*polar(c, c, inner, b))
            ctx.line_to(*polar(c, c, outer, b))
            ctx.set_source_rgba(1, 1, 1, 0.04 + 0.14 * light)
            ctx.stroke()


def _pointer(ctx, geo, style, angle):
    c, size = geo.c, geo.size
    colour = WHITE if style.white_pointer else style.accent
    # notch on the skirt
    ctx.move_to(*polar(c, c, geo.cap_r + 0.03 * size, angle))
    ctx.line_to(*polar(c, c, geo.body_r - 0.015 * size, angle))
    ctx.set_source_rgba(*colour, 0.9)
    ctx.set_line_width(0.014 * size + 0.5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()
    # lit line on the cap
    ctx.move_to(*polar(c, c, geo.cap_r * 0.32, angle))
    ctx.line_to(*polar(c, c, geo.cap_r * 0.86, angle))
    glow_stroke(ctx, colour, 0.022 * size + 0.6, intensity=1.0, spread=1.6,
                core_mix=0.8 if style.white_pointer else 0.5)


def _lit_arc(ctx, geo, style, fraction):
    if fraction <= 0:
        return
    arc_cw(ctx, geo.c, geo.c, geo.arc_r, SWEEP_START, sweep_angle(fraction))
    glow_stroke(ctx, style.accent, geo.arc_w * 0.62, intensity=1.0, spread=1.6, core_mix=0.45)


def write_knob_strip(path, resource):
    size, style = STYLES[resource]
    geo = KnobGeometry(size)
    recess, body, reflection = _recess(size, geo, style), _body(size, geo, style), \
        _reflection(size, geo)
    frame, ctx = new_surface(size, size)

    def render(k):
        fraction = k / (KNOB_FRAMES - 1)
        angle = sweep_angle(fraction)
        clear(ctx)
        for layer, moving in ((recess, lambda: _lit_arc(ctx, geo, style, fraction)),
                              (body, lambda: _grip(ctx, geo, style, angle)),
                              (reflection, lambda: _pointer(ctx, geo, style, angle))):
            ctx.set_source_surface(layer, 0, 0)
            ctx.paint()
            moving()
        return frame

    write_indexed_strip(path, KNOB_FRAMES, render)


# ----------------------------------------------------------------------------- fader

FADER_W, FADER_H = 152, 381
SLOT_TOP, SLOT_BOTTOM = 22, 304
CAP_W, CAP_H = 66, 40


def fader_cap_centre(value):
    """Vertical centre of the cap for a value 0..1 (1 = top of the travel)."""
    travel_top, travel_bottom = SLOT_TOP + CAP_H / 2.0, SLOT_BOTTOM - CAP_H / 2.0
    return travel_bottom - value * (travel_bottom - travel_top)


def _fader_slot():
    surface, ctx = new_surface(FADER_W, FADER_H)
    c = FADER_W / 2.0
    rounded_rect(ctx, c - 8, SLOT_TOP, 16, SLOT_BOTTOM - SLOT_TOP, 8)
    ctx.set_source_rgba(0.01, 0.008, 0.02, 1)
    ctx.fill_preserve()
    edge = cairo.LinearGradient(0, SLOT_TOP, 0, SLOT_BOTTOM)
    edge.add_color_stop_rgba(0, *CYAN, 0.35)
    edge.add_color_stop_rgba(1, *CYAN, 0.12)
    ctx.set_source(edge)
    ctx.set_line_width(1.5)
    ctx.stroke()
    return surface


def _fader_cap(ctx, value):
    c = FADER_W / 2.0
    cy = fader_cap_centre(value)
    # the lit fill from the bottom of the slot up to the cap
    if value > 0:
        ctx.move_to(c, SLOT_BOTTOM - 7)
        ctx.line_to(c, cy)
        glow_stroke(ctx, CYAN, 5, intensity=0.9, spread=1.2)
    top = cy - CAP_H / 2.0
    left = c - CAP_W / 2.0
    metal_block(ctx, left, top, CAP_W, CAP_H, 7, shadow=8)
    # grip ridges
    for dy in (-13, -8, 8, 13):
        ctx.move_to(left + 8, cy + dy)
        ctx.line_to(left + CAP_W - 8, cy + dy)
        ctx.set_source_rgba(0, 0, 0, 0.5)
        ctx.set_line_width(1.6)
        ctx.stroke()
        ctx.move_to(left + 8, cy + dy + 1.4)
        ctx.line_to(left + CAP_W - 8, cy + dy + 1.4)
        ctx.set_source_rgba(1, 1, 1, 0.12)
        ctx.set_line_width(0.8)
        ctx.stroke()
    # the lit index line across the cap
    ctx.move_to(left + 5, cy)
    ctx.line_to(left + CAP_W - 5, cy)
    glow_stroke(ctx, CYAN, 3.2, spread=1.4, core_mix=0.6)


def write_fader_strip(path):
    slot = _fader_slot()
    frame, ctx = new_surface(FADER_W, FADER_H)

    def render(k):
        clear(ctx)
        ctx.set_source_surface(slot, 0, 0)
        ctx.paint()
        # stored from the highest value down
        _fader_cap(ctx, 1.0 - k / (FADER_FRAMES - 1))
        return frame

    write_indexed_strip(path, FADER_FRAMES, render)
