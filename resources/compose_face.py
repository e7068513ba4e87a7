#!/usr/bin/python3
"""Composes the editor's face from the generated pictures, the way the editor places them.

Usage: compose_face.py ART_DIR OUT.png [--value V] [--power-on] [--h2] [--level L] [--pressed]
                                        [--reduction POP CRUSH] [--scale S]
                                        [--filter good|bilinear]

ART_DIR holds the generated PNGs (the build's resources folder, or any folder written by
art/generate.py). Knobs and the fader are shown at the normalised value V (default: a spread
of values), the meters at level L (0..1), the gain-reduction bars at POP and CRUSH dB of
reduction (held there too), and the window is drawn S times its 983 x 380 size.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True  # the build runs this from the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "art"))

import cairo  # noqa: E402

import artlib  # noqa: E402
import layout  # noqa: E402


def frame_surface(art_dir, resource, index):
    w, h, frames = layout.STRIPS[resource]
    fh = h // frames
    return artlib.rgba_to_surface(artlib.read_png(os.path.join(art_dir, resource + ".png"),
                                                  index * fh, fh))


FILTERS = {"good": cairo.FILTER_GOOD, "bilinear": cairo.FILTER_BILINEAR}
resampling = cairo.FILTER_GOOD


def blit(ctx, surface, x, y, w, h):
    """Draws the whole surface scaled into the window rectangle (x, y, w, h)."""
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(w / surface.get_width(), h / surface.get_height())
    ctx.set_source_surface(surface, 0, 0)
    ctx.get_source().set_filter(resampling)
    ctx.paint()
    ctx.restore()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("art_dir")
    parser.add_argument("out")
    parser.add_argument("--value", type=float, default=None)
    parser.add_argument("--power-on", action="store_true",
                        help="main power switch at OFF position (parameter on): lamps dark")
    parser.add_argument("--h2", action="store_true")
    parser.add_argument("--level", type=float, default=0.62)
    parser.add_argument("--pressed", action="store_true", help="preset buttons pressed")
    parser.add_argument("--reduction", type=float, nargs=2, default=(0.0, 0.0),
                        metavar=("POP", "CRUSH"), help="gain reductions in dB (positive)")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--filter", choices=FILTERS, default="good",
                        help="bilinear: plain bilinear sampling, close to JUCE's image drawing")
    args = parser.parse_args()
    global resampling
    resampling = FILTERS[args.filter]

    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, round(layout.WINDOW_W * args.scale),
                                 round(layout.WINDOW_H * args.scale))
    ctx = cairo.Context(surface)
    ctx.scale(args.scale, args.scale)
    ctx.set_source_rgb(0x32 / 255, 0x3e / 255, 0x44 / 255)
    ctx.paint()
    blit(ctx, frame_surface(args.art_dir, "background", 0), 0, 0, layout.WINDOW_W,
         layout.WINDOW_H)

    spread = {"wetdry": 1.0, "input": 0.667, "mudcut": 0.2, "heat": 0.55, "pop": 0.35,
              "crush": 0.7, "output": 1.0, "boom": 0.45, "thump": 0.0, "airz": 0.3,
              "width": 0.5}
    for name, (x, y, w, h, resource, _) in layout.KNOBS.items():
        value = spread[name] if args.value is None else args.value
        frames = layout.STRIPS[resource][2]
        index = int(-(-value * (frames - 1) // 1))  # ceil
        if name == "wetdry":
            index = frames - 1 - index  # the fader strip runs from the top value down
        blit(ctx, frame_surface(args.art_dir, resource, index), x, y, w, h)

    mx, my = layout.METER[:2]
    for bx, by, bw, bh, resource in layout.METER_BARS.values():
        index = min(int(args.level * 15), 14)
        blit(ctx, frame_surface(args.art_dir, resource, index), mx + bx, my + by, bw, bh)

    for (x, y, w, h), reduction in zip(layout.GR_METERS.values(), args.reduction):
        lit = sum(1 for step in layout.GR_STEPS_DB if abs(reduction) >= step)
        blit(ctx, frame_surface(args.art_dir, "gr_meter_strip", lit), x, y, w, h)
        blit(ctx, frame_surface(args.art_dir, "gr_hold_strip", lit), x, y, w, h)

    for x, y, w, h, resource in layout.PRESET_BUTTONS.values():
        blit(ctx, frame_surface(args.art_dir, resource, 1 if args.pressed else 0), x, y, w,
             h // 2)

    # toggle state on -> second frame. Lamps as the editor shows them with the power switch.
    states = {"h1h2": args.h2, "power": args.power_on, "product": not args.power_on,
              "icon": args.power_on}
    for name, (x, y, _, _, resource) in layout.TOGGLES.items():
        dw, dh = layout.toggle_drawn_size(resource)
        blit(ctx, frame_surface(args.art_dir, resource, 1 if states[name] else 0), x, y, dw, dh)

    surface.write_to_png(args.out)


if __name__ == "__main__":
    main()
