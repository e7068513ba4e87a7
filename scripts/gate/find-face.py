#!/usr/bin/python3
"""Looks for the editor's face in a screenshot by its known colours at fixed points.

Usage: scripts/gate/find-face.py SHOT.png
Prints where the face's top-left corner is and exits 0, or says what is missing and exits 1.
Needs Debian's python3-cairo and python3-numpy (run it with /usr/bin/python3).
"""
import sys

import cairo
import numpy as np

# Points of the face at its default settings (editor pixels from its top-left corner, as
# tarvo2-snapshot draws it) and their colours. Away from the Wet/Dry fader, where the value
# bubble shows while the pointer rests there.
POINTS = [
    ("HEAT label, pink", (360, 311), (255, 46, 209)),
    ("AIRZ label, cyan", (620, 311), (40, 238, 255)),
    ("TARVO2 sign, cyan", (430, 355), (129, 245, 255)),
    ("power switch, cyan", (75, 18), (59, 187, 200)),
    ("left panel, purple", (60, 240), (48, 25, 75)),
    ("right panel, purple", (760, 300), (37, 17, 61)),
    ("centre panel, dark", (380, 150), (16, 16, 23)),
    ("left meter, dark segment", (200, 350), (15, 34, 41)),
]
TOLERANCE = 24  # per channel
WIDTH, HEIGHT = 983, 380


def load_rgb(path):
    surface = cairo.ImageSurface.create_from_png(path)
    pixels = np.ndarray((surface.get_height(), surface.get_stride() // 4, 4), dtype=np.uint8,
                        buffer=surface.get_data())[:, :surface.get_width(), :]
    return pixels[:, :, [2, 1, 0]].astype(int)  # cairo keeps BGRA in memory


def matches(shot, x, y, colour):
    return bool(np.all(np.abs(shot[y, x] - np.array(colour)) <= TOLERANCE))


def main():
    shot = load_rgb(sys.argv[1])
    height, width, _ = shot.shape

    # Every place where the first point's colour shows is a candidate corner.
    name, (px, py), colour = POINTS[0]
    near = np.all(np.abs(shot - np.array(colour)) <= TOLERANCE, axis=2)
    best = (0, None)
    for y, x in np.argwhere(near):
        left, top = x - px, y - py
        if left < 0 or top < 0 or left + WIDTH > width or top + HEIGHT > height:
            continue
        found = [n for n, (qx, qy), c in POINTS if matches(shot, left + qx, top + qy, c)]
        if len(found) == len(POINTS):
            print(f"the face is at {left}, {top}")
            return 0
        if len(found) > best[0]:
            best = (len(found), (left, top, found))

    if best[1] is None:
        print(f"no face: nothing shows the {name}", file=sys.stderr)
    else:
        left, top, found = best[1]
        missing = [n for n, _, _ in POINTS if n not in found]
        print(f"no face: the best place, {left}, {top}, lacks the {', '.join(missing)}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
