"""Where the editor puts each control, in window pixels of the 983 x 380 editor.

The background picture (1200 x 464) is drawn scaled into the whole window, so anything printed
under a control is placed by converting the control's window bounds with `to_bg`.
"""

WINDOW_W, WINDOW_H = 983, 380
BG_W, BG_H = 1200, 464
SX, SY = BG_W / WINDOW_W, BG_H / WINDOW_H

# name: (x, y, w, h, resource, caption)
KNOBS = {
    "wetdry": (460, 131, 62, 159, "fader_strip", "wet/dry"),
    "input": (55, 241, 62, 62, "small_knob_strip", "input"),
    "mudcut": (26, 67, 119, 119, "medium_knob_b_strip", "mud cut"),
    "heat": (286, 122, 186, 186, "large_knob_a_strip", "HEAT"),
    "pop": (731, 174, 119, 119, "medium_knob_a_strip", "pop"),
    "crush": (681, 68, 119, 119, "medium_knob_a_strip", "crush"),
    "output": (864, 241, 62, 62, "small_knob_strip", "output"),
    "boom": (181, 68, 119, 119, "medium_knob_a_strip", "boom"),
    "thump": (132, 174, 119, 119, "medium_knob_a_strip", "thump"),
    "airz": (510, 122, 186, 186, "large_knob_b_strip", "AIRZ"),
    "width": (837, 67, 119, 119, "medium_knob_b_strip", "width"),
}

PRESET_BOX = (360, 11, 204, 24)
PRESET_BUTTONS = {
    "save": (640, 12, 22, 45, "save_button"),
    "delete": (724, 12, 22, 45, "delete_button"),
    "previous": (582, 12, 22, 45, "previous_button"),
    "next": (607, 12, 22, 45, "next_button"),
}
TOGGLES = {
    "h1h2": (456, 270, 70, 41, "h1h2_switch"),
    "power": (52, 0, 70, 41, "power_switch"),
    "product": (401, 323, 358, 188, "product_lamp"),
    "icon": (454, 57, 73, 73, "icon_lamp"),
}
METER = (108, 330, 983, 40)
METER_BARS = {"left": (0, 0, 242, 40, "meter_left_strip"),
              "right": (527, 0, 242, 40, "meter_right_strip")}
# The gain-reduction meters of the two compressors, right of the maker's mark in the centre
# panel: name -> (x, y, w, h) of the bar in window pixels. Each draws one frame of
# gr_meter_strip and, over it, one of gr_hold_strip.
GR_METERS = {"pop": (570, 72, 106, 12), "crush": (570, 108, 106, 12)}
# The reductions (dB) at which each segment lights, from the bar's left end; the editor's
# GainReductionMeter holds the same table.
GR_STEPS_DB = (0.5, 1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20)
GR_SCALE_LABELS = (3, 6, 10, 20)

# Strip geometry: resource -> (width, height, frames).
STRIPS = {
    "background": (1200, 464, 1),
    "fader_strip": (152, 49530, 130),
    "large_knob_a_strip": (453, 58437, 129),
    "large_knob_b_strip": (453, 58437, 129),
    "h1h2_switch": (170, 204, 2),
    "icon_lamp": (181, 362, 2),
    "meter_left_strip": (592, 1500, 15),
    "meter_right_strip": (592, 1500, 15),
    "power_switch": (170, 204, 2),
    "medium_knob_a_strip": (292, 37668, 129),
    "medium_knob_b_strip": (292, 37668, 129),
    "product_lamp": (437, 230, 2),
    "small_knob_strip": (153, 19737, 129),
    "delete_button": (28, 56, 2),
    "previous_button": (28, 56, 2),
    "next_button": (28, 56, 2),
    "save_button": (28, 56, 2),
    "gr_meter_strip": (259, 29 * 13, 13),
    "gr_hold_strip": (259, 29 * 13, 13),
}

# The strips the editor shows one frame at a time; they are embedded frame by frame.
STORED_AS_FRAMES = ("fader_strip", "large_knob_a_strip", "large_knob_b_strip",
                    "medium_knob_a_strip", "medium_knob_b_strip", "small_knob_strip",
                    "meter_left_strip", "meter_right_strip", "gr_meter_strip", "gr_hold_strip")


def toggle_drawn_size(resource):
    """A toggle button draws its frame at the image size / 2.44 (width) and / 4.88 (height)."""
    w, h, _ = STRIPS[resource]
    return int(w / 2.44), int(h / 4.88)


def to_bg(x, y):
    """Window pixel position -> background picture position."""
    return x * SX, y * SY


def rect_to_bg(x, y, w, h):
    return x * SX, y * SY, w * SX, h * SY


def centre_bg(bounds):
    x, y, w, h = bounds[:4]
    return (x + w / 2.0) * SX, (y + h / 2.0) * SY
