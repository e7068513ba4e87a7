"""The editor's face: panels, captions, scale marks, preset field, meter wells (output and gain
reduction) and the maker's logo.

Everything printed here is placed from the controls' window bounds (layout.py), so captions
and scales stay where the editor puts the controls.
"""

import math
import random

import cairo

from artlib import (CYAN, FACE_BOTTOM, FACE_TOP, LAVENDER, MAGENTA, PURPLE_DARK, PURPLE_LIGHT,
                    caption, new_surface, polar, rounded_rect, sweep_angle, text_path, write_png)
import knobs
import layout
from layout import BG_H, BG_W, KNOBS, SX, SY, centre_bg, rect_to_bg
from parts import GR_W, TRACK, SWITCH_H, SWITCH_W, draw_mark, gr_segment

HEADER_H = 58
PANEL_TOP, PANEL_BOTTOM = 64, 392
LEFT_PANEL = (8, 356)
CENTRE_PANEL = (361, 839)
RIGHT_PANEL = (844, 1192)


def _knob_radius(name):
    """Radius of a knob's arc on the face, in background pixels."""
    x, y, w, h = KNOBS[name][:4]
    return knobs.KnobGeometry(1).arc_r * w * SX


def _base(ctx):
    face = cairo.LinearGradient(0, 0, 0, BG_H)
    face.add_color_stop_rgb(0, *FACE_TOP)
    face.add_color_stop_rgb(1, *FACE_BOTTOM)
    ctx.set_source(face)
    ctx.paint()
    # fine diagonal brushing, barely visible
    rng = random.Random(5)
    ctx.set_line_width(1)
    for _ in range(900):
        x, y = rng.uniform(-200, BG_W), rng.uniform(0, BG_H)
        ctx.move_to(x, y)
        ctx.line_to(x + 160, y + 40)
        ctx.set_source_rgba(1, 1, 1, rng.uniform(0.004, 0.014))
        ctx.stroke()


def _header(ctx):
    bar = cairo.LinearGradient(0, 0, 0, HEADER_H)
    bar.add_color_stop_rgb(0, 0.11, 0.1, 0.15)
    bar.add_color_stop_rgb(1, 0.06, 0.055, 0.085)
    ctx.rectangle(0, 0, BG_W, HEADER_H)
    ctx.set_source(bar)
    ctx.fill()
    ctx.move_to(0, HEADER_H - 0.5)
    ctx.line_to(BG_W, HEADER_H - 0.5)
    ctx.set_source_rgba(0, 0, 0, 0.8)
    ctx.set_line_width(2)
    ctx.stroke()
    # neon hairline under the header, brightest in the middle
    line = cairo.LinearGradient(0, 0, BG_W, 0)
    line.add_color_stop_rgba(0, *MAGENTA, 0.0)
    line.add_color_stop_rgba(0.3, *MAGENTA, 0.55)
    line.add_color_stop_rgba(0.5, *CYAN, 0.7)
    line.add_color_stop_rgba(0.7, *MAGENTA, 0.55)
    line.add_color_stop_rgba(1, *MAGENTA, 0.0)
    for width, alpha in ((7, 0.12), (3, 0.3), (1.2, 1.0)):
        ctx.move_to(0, HEADER_H + 1)
        ctx.line_to(BG_W, HEADER_H + 1)
        ctx.set_line_width(width)
        ctx.push_group()
        ctx.set_source(line)
        ctx.stroke()
        ctx.pop_group_to_source()
        ctx.paint_with_alpha(alpha)


def _screw(ctx, x, y):
    ctx.arc(x, y, 4.2, 0, 2 * math.pi)
    grad = cairo.RadialGradient(x - 1.5, y - 1.5, 0.5, x, y, 4.2)
    grad.add_color_stop_rgb(0, 0.55, 0.52, 0.6)
    grad.add_color_stop_rgb(1, 0.16, 0.15, 0.19)
    ctx.set_source(grad)
    ctx.fill()
    ctx.arc(x, y, 4.2, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.set_line_width(0.8)
    ctx.stroke()
    ctx.move_to(x - 2.6, y + 1.2)
    ctx.line_to(x + 2.6, y - 1.2)
    ctx.set_source_rgba(0, 0, 0, 0.7)
    ctx.set_line_width(1.1)
    ctx.stroke()


def _panel(ctx, x0, x1, purple):
    x, y, w, h = x0, PANEL_TOP, x1 - x0, PANEL_BOTTOM - PANEL_TOP
    # drop shadow
    rounded_rect(ctx, x - 2, y + 1, w + 4, h + 5, 14)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.fill()
    fill = cairo.LinearGradient(0, y, 0, y + h)
    if purple:
        fill.add_color_stop_rgb(0, *PURPLE_LIGHT)
        fill.add_color_stop_rgb(1, *PURPLE_DARK)
    else:
        fill.add_color_stop_rgb(0, 0.06, 0.06, 0.1)
        fill.add_color_stop_rgb(1, 0.025, 0.025, 0.045)
    rounded_rect(ctx, x, y, w, h, 12)
    ctx.set_source(fill)
    ctx.fill()
    # soft sheen from the upper left
    sheen = cairo.RadialGradient(x + w * 0.25, y, 0, x + w * 0.25, y, w * 0.9)
    sheen.add_color_stop_rgba(0, 1, 1, 1, 0.07 if purple else 0.03)
    sheen.add_color_stop_rgba(1, 1, 1, 1, 0)
    rounded_rect(ctx, x, y, w, h, 12)
    ctx.set_source(sheen)
    ctx.fill()
    # bevel: light top edge, dark bottom edge
    bevel = cairo.LinearGradient(0, y, 0, y + h)
    bevel.add_color_stop_rgba(0, 1, 1, 1, 0.35)
    bevel.add_color_stop_rgba(0.1, 1, 1, 1, 0.06)
    bevel.add_color_stop_rgba(1, 0, 0, 0, 0.5)
    rounded_rect(ctx, x + 0.75, y + 0.75, w - 1.5, h - 1.5, 11.5)
    ctx.set_source(bevel)
    ctx.set_line_width(1.5)
    ctx.stroke()
    # neon trim
    rounded_rect(ctx, x + 4, y + 4, w - 8, h - 8, 9)
    colour = MAGENTA if purple else CYAN
    ctx.set_source_rgba(*colour, 0.28 if purple else 0.32)
    ctx.set_line_width(1.0)
    ctx.stroke()
    for sx, sy in ((x + 13, y + 13), (x + w - 13, y + 13), (x + 13, y + h - 13),
                   (x + w - 13, y + h - 13)):
        _screw(ctx, sx, sy)


def _knob_scale(ctx, name, ticks=11):
    cx, cy = centre_bg(KNOBS[name])
    r = _knob_radius(name)
    gap, length = (4.5, 6.0) if r > 60 else ((3.5, 5.0) if r > 40 else (3.0, 4.0))
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for i in range(ticks):
        a = sweep_angle(i / (ticks - 1))
        major = i in (0, ticks // 2, ticks - 1)
        ctx.move_to(*polar(cx, cy, r + gap, a))
        ctx.line_to(*polar(cx, cy, r + gap + (length * 1.4 if major else length), a))
        ctx.set_source_rgba(*LAVENDER, 0.75 if major else 0.4)
        ctx.set_line_width(1.6 if major else 1.1)
        ctx.stroke()


def _knob_captions(ctx):
    # top-row knobs carry their names above, the others below
    above = {"mudcut", "boom", "crush", "width"}
    for name, place in KNOBS.items():
        if name == "wetdry":
            continue
        cx, cy = centre_bg(place)
        r = _knob_radius(name)
        text = place[5]
        if name == "heat":
            caption(ctx, text, 23, cx, cy + r + 24, MAGENTA, glow=0.9, spacing=4)
        elif name == "airz":
            caption(ctx, text, 23, cx, cy + r + 24, CYAN, glow=0.9, spacing=4)
        elif name in above:
            caption(ctx, text, 15, cx, cy - r - 19, LAVENDER, spacing=1.2)
        else:
            caption(ctx, text, 15, cx, cy + r + 19, LAVENDER, spacing=1.2)


def _fader_scale(ctx):
    x, y, w, h = KNOBS["wetdry"][:4]
    cx = (x + w / 2.0) * SX
    frame_to_bg = h / knobs.FADER_H * SY
    top = y * SY
    # slot bezel
    slot_top = top + (knobs.SLOT_TOP - 6) * frame_to_bg
    slot_bottom = top + (knobs.SLOT_BOTTOM + 6) * frame_to_bg
    rounded_rect(ctx, cx - 8, slot_top, 16, slot_bottom - slot_top, 8)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.fill()
    marks = 11
    for i in range(marks):
        value = 1.0 - i / (marks - 1)
        yy = top + knobs.fader_cap_centre(value) * frame_to_bg
        major = i % 5 == 0
        length = 8 if major else 5
        for side in (-1, 1):
            ctx.move_to(cx + side * 20, yy)
            ctx.line_to(cx + side * (20 + length), yy)
            ctx.set_source_rgba(*LAVENDER, 0.75 if major else 0.4)
            ctx.set_line_width(1.5 if major else 1.0)
            ctx.stroke()
    y_top = top + knobs.fader_cap_centre(1.0) * frame_to_bg
    y_mid = top + knobs.fader_cap_centre(0.5) * frame_to_bg
    y_bottom = top + knobs.fader_cap_centre(0.0) * frame_to_bg
    caption(ctx, "100", 12.5, cx - 31, y_top, LAVENDER, align="right")
    caption(ctx, "50", 12.5, cx - 31, y_mid, LAVENDER, align="right")
    caption(ctx, "0", 12.5, cx - 31, y_bottom, LAVENDER, align="right")
    caption(ctx, "wet", 13.5, cx + 31, y_top, CYAN, align="left")
    caption(ctx, "dry", 13.5, cx + 31, y_bottom, LAVENDER, align="left")


def _switch_track_bg(bounds_resource):
    """Window-placed toggle -> the background rectangle of its slide track."""
    x, y, _, _, resource = bounds_resource
    dw, dh = layout.toggle_drawn_size(resource)
    fx, fy = dw / SWITCH_W, dh / SWITCH_H
    tx, ty, tw, th = TRACK
    return ((x + tx * fx) * SX, (y + ty * fy) * SY, tw * fx * SX, th * fy * SY)


def _switch_labels(ctx):
    x, y, w, h = _switch_track_bg(layout.TOGGLES["power"])
    caption(ctx, "ON", 12.5, x + w * 0.27, y - 9, CYAN, glow=0.6, spacing=1)
    caption(ctx, "OFF", 12.5, x + w * 0.73, y - 9, LAVENDER, spacing=1)
    caption(ctx, "power", 12.5, x + w + 14, y + h / 2.0, LAVENDER, align="left", spacing=1)
    x, y, w, h = _switch_track_bg(layout.TOGGLES["h1h2"])
    caption(ctx, "H1", 14, x - 9, y + h / 2.0, MAGENTA, glow=0.7, align="right")
    caption(ctx, "H2", 14, x + w + 9, y + h / 2.0, MAGENTA, glow=0.7, align="left")


def _preset_area(ctx):
    x, y, w, h = rect_to_bg(*layout.PRESET_BOX)
    rounded_rect(ctx, x, y, w, h, 6)
    field = cairo.LinearGradient(0, y, 0, y + h)
    field.add_color_stop_rgb(0, 0.01, 0.01, 0.02)
    field.add_color_stop_rgb(1, 0.05, 0.045, 0.07)
    ctx.set_source(field)
    ctx.fill()
    rounded_rect(ctx, x + 0.5, y + 0.5, w - 1, h - 1, 6)
    ctx.set_source_rgba(*CYAN, 0.55)
    ctx.set_line_width(1.1)
    ctx.stroke()
    caption(ctx, "preset", 13, x - 10, y + h / 2.0, LAVENDER, align="right", spacing=1)
    buttons = {name: rect_to_bg(place[0], place[1], place[2], place[3] // 2)
               for name, place in layout.PRESET_BUTTONS.items()}
    # previous and next share one plate, split by a groove
    for group in (("previous", "next"), ("save",), ("delete",)):
        left, right = buttons[group[0]], buttons[group[-1]]
        bx, by, bh = left[0], left[1], left[3]
        bw = right[0] + right[2] - bx
        rounded_rect(ctx, bx - 3, by - 3, bw + 6, bh + 6, 5)
        ctx.set_source_rgba(0.0, 0.0, 0.0, 0.45)
        ctx.fill_preserve()
        ctx.set_source_rgba(*LAVENDER, 0.22)
        ctx.set_line_width(1)
        ctx.stroke()
        if len(group) == 2:
            split = (left[0] + left[2] + right[0]) / 2.0
            ctx.move_to(split, by)
            ctx.line_to(split, by + bh)
            ctx.set_source_rgba(*LAVENDER, 0.18)
            ctx.stroke()
    for name in ("save", "delete"):
        bx, by, bw, bh = buttons[name]
        caption(ctx, name, 13, bx + bw + 9, by + bh / 2.0, LAVENDER, align="left", spacing=1)


def _logo(ctx):
    draw_mark(ctx, 1010, 29, 15, MAGENTA, lit=True, width=2.2)
    ctx.new_path()
    text_path(ctx, "NORVALE", 19, 1036, 36, align="left", spacing=5)
    path = ctx.copy_path()
    ctx.set_source_rgba(*LAVENDER, 1)
    ctx.fill()
    ctx.append_path(path)
    ctx.set_source_rgba(*LAVENDER, 0.1)
    ctx.set_line_width(4)
    ctx.stroke()
    caption(ctx, "AUDIO", 9.5, 1037, 49, MAGENTA, align="left", spacing=6.5, glow=0.2)


def _tagline(ctx):
    caption(ctx, "TARVO2", 15, 232, 21, CYAN, glow=0.6, align="left", spacing=3)
    caption(ctx, "neon channel strip", 12, 232, 40, LAVENDER, align="left", spacing=1.2)


def _meters(ctx):
    mx, my = layout.METER[:2]
    for side, place in layout.METER_BARS.items():
        x, y, w, h = rect_to_bg(mx + place[0], my + place[1], place[2], place[3])
        rounded_rect(ctx, x - 2, y + 6, w + 4, h - 12, 7)
        ctx.set_source_rgba(0, 0, 0, 0.65)
        ctx.fill_preserve()
        ctx.set_source_rgba(*LAVENDER, 0.12)
        ctx.set_line_width(1)
        ctx.stroke()
    left = rect_to_bg(mx, my, 242, 40)
    right = rect_to_bg(mx + 527, my, 242, 40)
    mid_y = left[1] + left[3] / 2.0
    caption(ctx, "L", 15, left[0] + left[2] + 16, mid_y, CYAN, glow=0.6)
    caption(ctx, "R", 15, right[0] - 16, mid_y, CYAN, glow=0.6)
    caption(ctx, "out", 12.5, left[0] - 10, mid_y, LAVENDER, align="right", spacing=1)
    caption(ctx, "out", 12.5, right[0] + right[2] + 10, mid_y, LAVENDER, align="left", spacing=1)


def _gain_reduction_meters(ctx):
    """Wells for the two compressors' gain-reduction bars, their names and one dB scale between
    them, the numbers under the segments that light at those reductions."""
    for name, place in layout.GR_METERS.items():
        x, y, w, h = rect_to_bg(*place)
        rounded_rect(ctx, x - 2, y + 1, w + 4, h - 2, 5)
        ctx.set_source_rgba(0, 0, 0, 0.65)
        ctx.fill_preserve()
        ctx.set_source_rgba(*LAVENDER, 0.12)
        ctx.set_line_width(1)
        ctx.stroke()
        caption(ctx, name, 12.5, x - 8, y + h / 2.0, LAVENDER, align="right", spacing=1)
    top, bottom = (rect_to_bg(*layout.GR_METERS[n]) for n in ("pop", "crush"))
    scale_y = (top[1] + top[3] + bottom[1]) / 2.0
    to_bg = top[2] / GR_W
    caption(ctx, "0", 10, top[0] + 2, scale_y, LAVENDER, align="left")
    for label in layout.GR_SCALE_LABELS:
        sx, sw = gr_segment(layout.GR_STEPS_DB.index(label))
        caption(ctx, str(label), 10, top[0] + (sx + sw / 2.0 + 2.5) * to_bg, scale_y, LAVENDER)
    caption(ctx, "dB", 10, top[0] - 8, scale_y, LAVENDER, align="right")


def _product_plate(ctx):
    x, y, w, h = layout.TOGGLES["product"][:4]
    dw, dh = layout.toggle_drawn_size("product_lamp")
    bx, by, bw, bh = rect_to_bg(x, y, dw, dh)
    rounded_rect(ctx, bx + 4, by + 4, bw - 8, bh - 6, 8)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.fill()


def _icon_plate(ctx):
    x, y = layout.TOGGLES["icon"][:2]
    dw, dh = layout.toggle_drawn_size("icon_lamp")
    cx, cy = (x + dw / 2.0) * SX, (y + dh / 2.0) * SY
    plate = cairo.RadialGradient(cx, cy, 0, cx, cy, dw * SX * 0.48)
    plate.add_color_stop_rgba(0, 0, 0, 0, 0.55)
    plate.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.arc(cx, cy, dw * SX * 0.48, 0, 2 * math.pi)
    ctx.set_source(plate)
    ctx.fill()


def background(path):
    surface, ctx = new_surface(BG_W, BG_H)
    _base(ctx)
    _header(ctx)
    _panel(ctx, *LEFT_PANEL, purple=True)
    _panel(ctx, *CENTRE_PANEL, purple=False)
    _panel(ctx, *RIGHT_PANEL, purple=True)
    for name in KNOBS:
        if name != "wetdry":
            _knob_scale(ctx, name)
    _knob_captions(ctx)
    _fader_scale(ctx)
    _switch_labels(ctx)
    _preset_area(ctx)
    _logo(ctx)
    _tagline(ctx)
    _meters(ctx)
    _gain_reduction_meters(ctx)
    _product_plate(ctx)
    _icon_plate(ctx)
    write_png(path, surface, opaque=True)
