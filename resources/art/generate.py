#!/usr/bin/python3
"""Draws the editor's pictures.

Usage: generate.py OUTPUT_DIR [RESOURCE ...]
Writes OUTPUT_DIR/<resource>.png for each resource named (all of them when none is named), e.g.
`generate.py /tmp/art large_knob_a_strip background`. Resource names are those of layout.STRIPS.
The film strips (layout.STORED_AS_FRAMES) are also written frame by frame as
OUTPUT_DIR/<resource>.frames, the form the editor embeds (storedframes.py). A file that already holds the same
bytes is left as it is.
"""

import os
import sys
from concurrent.futures import ProcessPoolExecutor

sys.dont_write_bytecode = True  # the build runs this from the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import artlib  # noqa: E402
import background  # noqa: E402
import knobs  # noqa: E402
import layout  # noqa: E402
import parts  # noqa: E402

MAKERS = {
    "background": background.background,
    "fader_strip": knobs.write_fader_strip,
    "large_knob_a_strip": lambda p: knobs.write_knob_strip(p, "large_knob_a_strip"),
    "large_knob_b_strip": lambda p: knobs.write_knob_strip(p, "large_knob_b_strip"),
    "medium_knob_a_strip": lambda p: knobs.write_knob_strip(p, "medium_knob_a_strip"),
    "medium_knob_b_strip": lambda p: knobs.write_knob_strip(p, "medium_knob_b_strip"),
    "small_knob_strip": lambda p: knobs.write_knob_strip(p, "small_knob_strip"),
    "h1h2_switch": parts.h1h2_switch,
    "power_switch": parts.power_switch,
    "icon_lamp": parts.icon_lamp,
    "product_lamp": parts.product_lamp,
    "meter_left_strip": lambda p: parts.meter_strip(p, mirrored=True),
    "meter_right_strip": lambda p: parts.meter_strip(p, mirrored=False),
    "delete_button": lambda p: parts.preset_button(p, "delete_button"),
    "previous_button": lambda p: parts.preset_button(p, "previous_button"),
    "next_button": lambda p: parts.preset_button(p, "next_button"),
    "save_button": lambda p: parts.preset_button(p, "save_button"),
    "gr_meter_strip": parts.gr_meter_strip,
    "gr_hold_strip": parts.gr_hold_strip,
}
assert set(MAKERS) == set(layout.STRIPS)


def _same_file(a, b):
    if not os.path.exists(b) or os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def _keep_if_changed(temporary, target):
    if _same_file(temporary, target):
        os.remove(temporary)
    else:
        os.replace(temporary, target)  # never leave a half-written picture behind


def make(name, out_dir):
    """Draws one picture; an unchanged picture keeps its file (and time stamp) untouched."""
    target = os.path.join(out_dir, name + ".png")
    temporary = target + ".part"
    MAKERS[name](temporary)
    _keep_if_changed(temporary, target)
    if name in layout.STORED_AS_FRAMES:
        _keep_if_changed(temporary + ".frames", os.path.join(out_dir, name + ".frames"))
    return target


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    out_dir, names = argv[1], argv[2:] or sorted(MAKERS, key=lambda n: -layout.STRIPS[n][1])
    unknown = [n for n in names if n not in MAKERS]
    if unknown:
        raise SystemExit(f"unknown resource(s): {', '.join(unknown)}")
    artlib.check_font()
    os.makedirs(out_dir, exist_ok=True)
    if len(names) == 1:
        make(names[0], out_dir)
        return
    with ProcessPoolExecutor(max_workers=min(len(names), os.cpu_count() or 1)) as pool:
        for done in pool.map(make, names, [out_dir] * len(names)):
            print(os.path.basename(done))


if __name__ == "__main__":
    main(sys.argv)
