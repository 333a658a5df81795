#!/usr/bin/python3
"""Draws every bitmap of the editor and writes them as Windows BMP files.

Needs Debian's python3-pil (Pillow) and fonts-dejavu-core:

    apt-get install python3-pil fonts-dejavu-core

Run from anywhere:

    tools/artwork/draw.py [--preview DIR]

The bitmaps go to src/editor/resources/<id>.bmp beside resources.rc, 24 bits
per pixel except the knob handle 1011, which is palettised with 8 bits. The
output depends only on this file, Pillow and the fonts: running it twice gives
the same bytes. The build does not run it; its output is committed.

The same drawing is made at the scale factors 1, 1.5 and 2; the sets for 1.5
and 2 go to src/editor/resources/150/ and .../200/ under the same ids. Every
coordinate, size, line width, radius and font size is given in the editor's
logical pixels and scaled while drawing; nothing is enlarged from the set of
factor 1, which stays exactly what it was before the other factors existed.
The rounding, for a factor f:

  - Logical edge v lies at device pixel E(v) = floor(v * f + 0.5), so logical
    pixel x covers device pixels E(x) .. E(x + 1) - 1. An image of logical
    size w x h is E(w) x E(h) (the panel: 630 x 627 at 1.5, 840 x 836 at 2),
    a two-state image's halves are E(h / 2) high each, and a control's image
    belongs at E(left), E(top).
  - Lines, boxes and dots on the pixel grid cover the device pixels of the
    logical pixels they cover. At 2 a 1-pixel line is 2 pixels; at 1.5 a
    logical pixel is 2 or 1 device pixels wide by turns (even and odd
    coordinates), so such lines are 2 or 1 pixels, and an image of odd
    logical width placed at an odd logical x (or the same for height and y)
    reaches one device pixel past E(x + w) - 1, over the first pixel of
    what lies next to it.
  - Curved shapes are drawn supersampled in logical coordinates times the
    factor, so they fall between pixels as finely as at factor 1.
  - Fonts are the logical size times the factor; this Pillow takes whole sizes
    only, so a half size rounds down (7 becomes 10 at 1.5).

With --preview, DIR also receives preview.png (the panel with every control
composited at its rectangle, the way the editor paints it), preview-off.png
(the same with every switch off), credits.png (the credits image with the
version line the editor writes over it), and enlarged copies to look at
closely; preview-150.png, preview-off-150.png and credits-150.png, and the
same with 200, show the other sets, each image at its rectangle's corner
times the factor.

Pure white (255, 255, 255) is the transparency key of keyed drawing. It
appears only where a keyed image (knob handle, fader handles, needle) must let
the background through; every other pixel of every image avoids it.
"""

import argparse
import math
import os
import random
import sys

try:
    from PIL import Image, ImageDraw, ImageFilter, ImageFont
except ImportError:
    sys.exit("draw.py: Pillow is missing; install Debian's python3-pil")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT_DIR = os.path.join(ROOT, "src", "editor", "resources")

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONT_FILES = {
    "regular": "DejaVuSans.ttf",
    "bold": "DejaVuSans-Bold.ttf",
}

# ---------------------------------------------------------------------------
# The editor's bitmaps: id -> (width, height). Two-state images hold the off
# state in their upper half and the on state in the lower half.

RESOURCES = {
    1001: (420, 418),   # panel
    1002: (420, 418),   # credits
    1003: (72, 12),     # gate lamps lit, 24-pixel cells: red, yellow, green
    1004: (72, 12),     # the same unlit
    1005: (7, 7),       # dot, not used by the editor
    1006: (49, 28), 1007: (49, 28), 1008: (49, 28), 1009: (49, 28), 1010: (49, 28),
    1011: (7, 7),       # knob handle, 8 bits per pixel
    1012: (76, 7),      # key mode track
    1013: (10, 7),      # key mode handle
    1014: (49, 28), 1015: (49, 28),
    1016: (104, 16),    # key filter strip
    1017: (49, 28),
    1018: (8, 45),      # vertical track, looked up but not drawn
    1019: (10, 7),      # level speed handle
    1020: (90, 76),     # transfer curve grid
    1021: (96, 8),      # gain reduction, twelve lit 8-pixel segments
    1022: (96, 8),      # the same unlit
    1023: (49, 28),
    1024: (87, 31),     # soft clip scale
    1025: (3, 31),      # soft clip needle
    1026: (49, 28),
    1027: (14, 28),     # limiter lamp, two states
    1028: (25, 28),     # power button, two states
}

BUTTON_LABELS = {
    1006: "Auto Gate", 1007: "AutoLevel", 1008: "Compress", 1009: "SoftClip", 1010: "Limit",
    1014: "Predict", 1015: "Calibrate", 1017: "Auto", 1023: "Auto", 1026: "Auto", 1028: "On",
}

# Drawn keyed: white shows what lies under them.
KEYED = {1005, 1011, 1013, 1019, 1025}

# ---------------------------------------------------------------------------
# The editor's controls in the order it creates them, with the place each
# takes in the window: switches and knobs by their top-left corner (a switch
# is as large as one state of its image, a knob 22 x 22), everything else by
# its rectangle (left, top, right, bottom). Images: the switch's image, the
# knob's background and handle, a fader's handle and track, a meter's lit and
# unlit image. Everything drawn on the panel is placed from these rows.

PANEL_W, PANEL_H = RESOURCES[1001]
KNOB = 22

CONTROLS = [
    ("AGOn", "switch", (23, 15), (1006,)),
    ("ALOn", "switch", (23, 297), (1007,)),
    ("COn", "switch", (158, 15), (1008,)),
    ("SCOn", "switch", (291, 15), (1009,)),
    ("power", "switch", (375, 338), (1028,)),
    ("bypass", "switch", (323, 270), (1029,)),     # no such image: invisible
    ("LOn", "switch", (291, 110), (1010,)),
    ("AGThresh", "knob", (36, 140), (1001, 1011)),
    ("AGAttack", "knob", (95, 140), (1001, 1011)),
    ("AGHold", "knob", (36, 223), (1001, 1011)),
    ("AGRelease", "knob", (95, 223), (1001, 1011)),
    ("AGAuto", "switch", (82, 268), (1017,)),
    ("AGPredict", "switch", (82, 185), (1014,)),
    ("AGCalib", "switch", (23, 185), (1015,)),
    ("AGThresh field", "field", (23, 169, 71, 180), ()),
    ("AGAttack field", "field", (82, 169, 130, 180), ()),
    ("AGHold field", "field", (23, 252, 71, 263), ()),
    ("AGRelease field", "field", (82, 252, 130, 263), ()),
    ("AGMode", "fader", (40, 85, 116, 92), (1013, 1012)),
    ("AGFreq", "range", (25, 49, 129, 65), (1016,)),
    ("gate lamps", "lamps", (40, 111, 112, 123), (1003, 1004)),
    ("ALThresh", "knob", (36, 328), (1001, 1011)),
    ("ALThresh field", "field", (23, 357, 71, 368), ()),
    ("ALMode", "fader", (83, 307, 93, 351), (1019, 1001)),
    ("CThresh", "knob", (171, 223), (1001, 1011)),
    ("CRatio", "knob", (230, 223), (1001, 1011)),
    ("CAttack", "knob", (171, 282), (1001, 1011)),
    ("CRelease", "knob", (230, 282), (1001, 1011)),
    ("CMakeUp", "knob", (171, 354), (1001, 1011)),
    ("CThresh field", "field", (158, 252, 206, 263), ()),
    ("CRatio field", "field", (217, 252, 265, 263), ()),
    ("CAttack field", "field", (158, 311, 206, 322), ()),
    ("CRelease field", "field", (217, 311, 265, 322), ()),
    ("CMakeUp field", "field", (158, 384, 206, 395), ()),
    ("curve", "curve", (159, 48, 249, 124), (1020,)),
    ("gain reduction", "meter", (159, 168, 255, 176), (1021, 1022)),
    ("CAuto", "switch", (217, 338), (1023,)),
    ("soft clip", "fader", (301, 53, 388, 84), (1025, 1024)),
    ("LThresh", "knob", (304, 140), (1001, 1011)),
    ("LRelease", "knob", (363, 140), (1001, 1011)),
    ("LThresh field", "field", (291, 169, 339, 180), ()),
    ("LRelease field", "field", (350, 169, 399, 180), ()),
    ("LAuto", "switch", (350, 185), (1026,)),
    ("limit lamp", "switch", (326, 185), (1027,)),
]

CONTROL = {row[0]: row for row in CONTROLS}

KNOB_LABELS = {
    "AGThresh": "Threshold", "AGAttack": "Attack", "AGHold": "Hold", "AGRelease": "Release",
    "ALThresh": "Threshold", "CThresh": "Threshold", "CRatio": "Ratio", "CAttack": "Attack",
    "CRelease": "Release", "CMakeUp": "Make-Up", "LThresh": "Threshold", "LRelease": "Release",
}

LOGO_AREA = (35, 378, 124, 398)         # the credits panel's click area
VERSION_LINE = (42, 361, 192, 373)      # where the credits panel writes its version


def box(name):
    """Pixels a control covers in the window, as an inclusive box
    (left, top, right, bottom)."""
    _, kind, geometry, images = CONTROL[name]
    if kind == "switch":
        x, y = geometry
        w, h = RESOURCES[images[0]]
        return x, y, x + w - 1, y + h // 2 - 1
    if kind == "knob":
        x, y = geometry
        return x, y, x + KNOB - 1, y + KNOB - 1
    l, t, r, b = geometry
    if kind == "field":
        return l, t, r, b           # the field's outline covers its right and bottom edge
    return l, t, r - 1, b - 1       # an image block of the rectangle's size


def image_of(name, n=0):
    return CONTROL[name][3][n]


def check_table():
    """Rectangles that are given as an image's size at a point must agree
    with that image; a wrong row here would misplace the artwork."""
    for name, kind, geometry, images in CONTROLS:
        if kind in ("range", "lamps", "curve", "meter", "fader") and name != "ALMode":
            backdrop = images[-1] if kind == "fader" else images[0]
            l, t, r, b = geometry
            if (r - l, b - t) != RESOURCES[backdrop]:
                raise SystemExit("draw.py: %s does not match image %d" % (name, backdrop))
    # The level speed fader centres on x 88 and runs from y 310 to 348.
    w, h = RESOURCES[image_of("ALMode")]
    if CONTROL["ALMode"][2] != (88 - w // 2, 310 - h // 2, 88 + w // 2, 348 + h // 2):
        raise SystemExit("draw.py: ALMode does not match image %d" % image_of("ALMode"))


# Section plates (left, top, right, bottom), inclusive pixel edges, around
# the controls of each section.
PLATES = {
    "AutoGate": (16, 8, 138, 285),
    "AutoLevel": (16, 293, 138, 372),
    "Compress": (151, 8, 273, 405),
    "Soft Clip": (284, 8, 406, 93),
    "Limit": (284, 102, 406, 207),
    "Output": (284, 293, 406, 372),
}


# ---------------------------------------------------------------------------
# Colours

WHITE = (255, 255, 255)
BG_TOP, BG_BOTTOM = (40, 43, 49), (27, 29, 33)
PLATE_TOP, PLATE_BOTTOM = (55, 59, 66), (45, 48, 54)
PLATE_EDGE = (17, 18, 21)
PLATE_LIGHT = (78, 84, 93)
RECESS_DARK = (12, 13, 15)
RECESS_LIGHT = (88, 94, 103)
LABEL = (170, 178, 188)
LABEL_DIM = (128, 136, 146)
ACCENT = (92, 196, 206)
CAPTION = (150, 222, 230)
FLOW = (78, 166, 178)
TICK = (122, 130, 140)
TICK_MAJOR = (170, 178, 188)
WINDOW_BG = (11, 15, 17)
LIT = (255, 168, 52)
FIELD_TEXT = (180, 210, 210)    # what the editor writes into its fields
KNOB_FACE = (62, 66, 73)

# ---------------------------------------------------------------------------
# Drawing helpers

SS = 4  # supersampling factor for curved shapes

# The factor being drawn. Every drawing below is written in the editor's
# logical pixels and goes through E(), dev_box(), Pen, draw_text(), font() or
# the supersampled layers, which all scale by it. It is the integer 1 for the
# first set, so that set takes exactly the arithmetic it always took.
F = 1
FACTORS = (1, 1.5, 2)


def E(v):
    """Device pixel edge of logical edge v: logical pixel x covers device
    pixels E(x) .. E(x + 1) - 1."""
    if F == 1:
        return v
    return int(math.floor(v * F + 0.5))


def dev_box(l, t, r, b):
    """Inclusive device box of an inclusive logical box."""
    if F == 1:
        return l, t, r, b
    return E(l), E(t), E(r + 1) - 1, E(b + 1) - 1


def dev_size(w, h):
    return E(w), E(h)


class Pen:
    """Draws pixel-grid shapes given in logical pixels on img: at factor 1
    straight through to Pillow, otherwise each logical pixel becomes the block
    of device pixels it covers, so lines and boxes stay sharp and meet the
    same neighbours as at factor 1. at is the device position of img's
    top-left corner within the logical coordinates used."""

    def __init__(self, img, at=(0, 0)):
        self.d = ImageDraw.Draw(img)
        self.at = at

    def _shift(self, pts):
        ax, ay = self.at
        return [(x - ax, y - ay) for x, y in pts]

    def _box(self, l, t, r, b, fill):
        L, T, R, B = dev_box(min(l, r), min(t, b), max(l, r), max(t, b))
        ax, ay = self.at
        self.d.rectangle([L - ax, T - ay, R - ax, B - ay], fill=fill)

    def rectangle(self, xy, fill=None, outline=None):
        if F == 1:
            l, t, r, b = xy
            (l, t), (r, b) = self._shift([(l, t), (r, b)])
            self.d.rectangle([l, t, r, b], fill=fill, outline=outline)
            return
        l, t, r, b = xy
        if fill is not None:
            self._box(l, t, r, b, fill)
        if outline is not None:
            for edge in ((l, t, r, t), (l, b, r, b), (l, t, l, b), (r, t, r, b)):
                self._box(*edge, outline)

    def line(self, pts, fill):
        if F == 1:
            self.d.line(self._shift(pts), fill=fill)
            return
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            if x0 != x1 and y0 != y1:
                raise SystemExit("draw.py: a pixel line must be straight across or down")
            self._box(x0, y0, x1, y1, fill)

    def point(self, xy, fill):
        if F == 1:
            self.d.point(self._shift([xy])[0], fill=fill)
            return
        self._box(xy[0], xy[1], xy[0], xy[1], fill)

    def ellipse(self, xy, fill):
        """An unsmoothed ellipse in the inclusive box xy."""
        L, T, R, B = dev_box(*xy)
        ax, ay = self.at
        self.d.ellipse([L - ax, T - ay, R - ax, B - ay], fill=fill)


def font(kind, size):
    path = os.path.join(FONT_DIR, FONT_FILES[kind])
    if not os.path.exists(path):
        sys.exit("draw.py: font %s is missing; install Debian's fonts-dejavu-core" % path)
    return ImageFont.truetype(path, font_size(size))


def font_size(size):
    """Pillow here takes whole sizes only; a half size rounds down, so that
    text keeps the room it has at factor 1."""
    if F == 1:
        return size
    return int(math.ceil(size * F - 0.5))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lerp_rows(img, box, top, bottom):
    """Fills box (inclusive, device pixels) with a vertical gradient."""
    d = ImageDraw.Draw(img)
    l, t, r, b = box
    for y in range(t, b + 1):
        f = 0 if b == t else (y - t) / (b - t)
        d.line([(l, y), (r, y)], fill=mix(top, bottom, f))


def smooth_layer(size, paint):
    """Paints with paint(draw, s) on a supersampled RGBA layer and returns it
    reduced to size (device pixels); paint multiplies its logical
    coordinates, widths and radii by s."""
    w, h = size
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    s = SS * F
    paint(ImageDraw.Draw(big), int(s) if s == int(s) else s)
    return big.resize((w, h), Image.BOX)


def composite(img, layer, at=(0, 0)):
    base = img.convert("RGBA")
    base.alpha_composite(layer, at)
    img.paste(base.convert("RGB"))


def rounded_mask(size, radius):
    """Mask of a rounded box filling size (device pixels), radius logical."""
    w, h = size

    def paint(d, s):
        d.rounded_rectangle([0, 0, w * SS - 1, h * SS - 1], radius * s, fill=(255, 255, 255, 255))
    return smooth_layer(size, paint).split()[3]


def draw_text(img, xy, txt, fnt, fill, anchor="mm", spacing=0):
    """Draws txt with Pillow's anchors at logical xy; spacing adds logical
    pixels between letters. fnt comes from font(), already at the factor."""
    d = ImageDraw.Draw(img)
    if F != 1:
        xy = (xy[0] * F, xy[1] * F)
        spacing *= F
    if spacing == 0:
        d.text(xy, txt, font=fnt, fill=fill, anchor=anchor)
        return
    widths = [d.textlength(c, font=fnt) for c in txt]
    total = sum(widths) + spacing * (len(txt) - 1)
    x, y = xy
    if anchor[0] == "m":
        x -= total / 2
    elif anchor[0] == "r":
        x -= total
    for c, w in zip(txt, widths):
        d.text((round(x), y), c, font=fnt, fill=fill, anchor="l" + anchor[1])
        x += w + spacing


def spaced_width(txt, fnt, spacing):
    """Logical width of txt drawn with draw_text's spacing."""
    d = ImageDraw.Draw(Image.new("RGB", (1, 1)))
    w = sum(d.textlength(c, font=fnt) for c in txt) + spacing * F * (len(txt) - 1)
    return w if F == 1 else w / F


def recess(img, box, fill=None):
    """A window sunk into the panel around box (inclusive pixels): dark top and
    left edge, light bottom and right edge, one pixel outside the box."""
    d = Pen(img)
    l, t, r, b = box
    if fill is not None:
        d.rectangle([l, t, r, b], fill=fill)
    d.line([(l - 1, b + 1), (l - 1, t - 1), (r + 1, t - 1)], fill=RECESS_DARK)
    d.line([(r + 1, t), (r + 1, b + 1), (l, b + 1)], fill=RECESS_LIGHT)


def no_white(img):
    """Moves every pure white pixel of an opaque image one step off the key."""
    px = img.load()
    w, h = img.size
    for y in range(h):
        for x in range(w):
            if px[x, y] == WHITE:
                px[x, y] = (254, 254, 254)
    return img


def crop_box(img, x, y, w, h):
    """The device pixels of logical w x h at logical (x, y), as large as an
    image of that logical size."""
    x, y = E(x), E(y)
    w, h = dev_size(w, h)
    return img.crop((x, y, x + w, y + h))


# ---------------------------------------------------------------------------
# Panel background (1001)

def panel_base():
    w, h = dev_size(PANEL_W, PANEL_H)
    img = Image.new("RGB", (w, h))
    lerp_rows(img, (0, 0, w - 1, h - 1), BG_TOP, BG_BOTTOM)
    # A faint horizontal grain, fixed by its seed, in device pixels.
    rnd = random.Random(1001)
    px = img.load()
    for y in range(h):
        row = rnd.uniform(-1.6, 1.6)
        for x in range(w):
            v = row + rnd.uniform(-1.2, 1.2)
            r, g, b = px[x, y]
            px[x, y] = (int(r + v), int(g + v), int(b + v))
    return img


def plate(img, box, caption):
    L, T, R, B = dev_box(*box)
    w, h = R - L + 1, B - T + 1
    face = Image.new("RGB", (w, h))
    lerp_rows(face, (0, 0, w - 1, h - 1), PLATE_TOP, PLATE_BOTTOM)
    rnd = random.Random(hash_text(caption))
    fpx = face.load()
    for y in range(h):
        v = rnd.uniform(-0.8, 0.8)
        for x in range(w):
            c = fpx[x, y]
            fpx[x, y] = (int(c[0] + v), int(c[1] + v), int(c[2] + v))
    # Outer dark edge, then the face inset by one pixel with a light rim on top.
    edge = Image.new("RGB", (w, h), PLATE_EDGE)
    img.paste(edge, (L, T), rounded_mask((w, h), 5))
    l, t, r, b = box
    il, it, ir, ib = dev_box(l + 1, t + 1, r - 1, b - 1)
    inner = face.crop((il - L, it - T, ir - L + 1, ib - T + 1))
    Pen(inner, (il, it)).line([(l + 4, t + 1), (r - 4, t + 1)], fill=PLATE_LIGHT)
    img.paste(inner, (il, it), rounded_mask(inner.size, 4))
    caption_tab(img, box, caption)


def hash_text(txt):
    v = 0
    for c in txt:
        v = (v * 131 + ord(c)) & 0xFFFFFFFF
    return v


CAPTIONS_BELOW = {"AutoLevel"}


def caption_tab(img, box, caption):
    """The section's name on a tab across the top edge, near its right end
    (across the bottom edge where flow lines pass under the top edge)."""
    l, t, r, b = box
    y0, y1 = t - 5, t + 5
    if caption in CAPTIONS_BELOW:
        y0, y1 = b - 5, b + 5
    f = font("bold", 8)
    tw = spaced_width(caption.upper(), f, 1)
    w = int(math.ceil(tw)) + 12
    x1 = r - 8
    x0 = x1 - w

    def paint(d, s):
        d.rounded_rectangle([x0 * s, y0 * s, (x1 + 1) * s - 1, (y1 + 1) * s - 1], 3 * s,
                            fill=PLATE_EDGE + (255,))
        d.rounded_rectangle([(x0 + 1) * s, (y0 + 1) * s, x1 * s - 1, y1 * s - 1], 2 * s,
                            fill=(30, 33, 37, 255))
    composite(img, smooth_layer(img.size, paint))
    # Capitals 6 pixels high, centred between the tab's edges.
    draw_text(img, ((x0 + x1 + 1) / 2, (y0 + y1) // 2 + 3), caption.upper(), f, CAPTION, "ms", 1)


def knob_body(img, name):
    x, y, _, _ = box(name)
    cx, cy = x + 11.5, y + 11.5   # the handle circles around pixel (x + 11, y + 11)

    def ticks(d, s):
        for i in range(11):
            a = math.radians(225 - 27 * i)
            major = i in (0, 5, 10)
            r0, r1 = 12.6, (15.2 if major else 14.2)
            w = 1.3 if major else 1.0
            p0 = (cx + math.cos(a) * r0, cy - math.sin(a) * r0)
            p1 = (cx + math.cos(a) * r1, cy - math.sin(a) * r1)
            d.line([(p0[0] * s, p0[1] * s), (p1[0] * s, p1[1] * s)],
                   fill=(TICK_MAJOR if major else TICK) + (255,), width=int(w * s))

    def body(d, s):
        def disc(r, colour):
            d.ellipse([(cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s], fill=colour)
        disc(11.2, (8, 9, 11, 200))             # shadow ring on the plate
        disc(10.4, (20, 21, 24, 255))           # rim
        disc(9.6, (96, 102, 112, 255))          # bevel highlight
        # Bevel: darker lower half gives the disc some depth.
        d.pieslice([(cx - 9.6) * s, (cy - 9.6) * s, (cx + 9.6) * s, (cy + 9.6) * s],
                   10, 170, fill=(40, 43, 48, 255))
        disc(8.6, KNOB_FACE + (255,))           # face the handle travels on
    composite(img, smooth_layer(img.size, ticks))
    composite(img, smooth_layer(img.size, body))
    # A soft sheen at the upper left of the face.
    sheen = smooth_layer(img.size, lambda d, s: d.ellipse(
        [(cx - 6.5) * s, (cy - 7.5) * s, (cx + 2.5) * s, (cy - 1.5) * s], fill=(255, 255, 255, 14)))
    composite(img, sheen)
    draw_text(img, (cx, y - 7), KNOB_LABELS[name], font("regular", 8), LABEL, "ms")


def switch_well(img, sw):
    """The dark box a switch sits in, one pixel around it."""
    l, t, r, b = sw
    d = Pen(img)
    d.rectangle([l - 1, t - 1, r + 1, b + 1], outline=PLATE_EDGE)
    d.line([(l - 1, b + 2), (r + 1, b + 2)], fill=RECESS_LIGHT)


def freq_position(hz):
    """Pixel offset of a frequency on the key filter strip (104 pixels wide):
    positions are linear in the normalised parameter, which the processing
    maps to 20 * 500**n hertz."""
    n = math.log(hz / 20.0) / math.log(500.0)
    return n * 104


def gate_area(img):
    x, y, r, b = box("AGFreq")
    f = font("regular", 7)
    draw_text(img, (x, y - 9), "KEY FILTER", font("bold", 7), LABEL_DIM, "ls", 1)
    draw_text(img, (r + 1, y - 9), "Hz", f, LABEL_DIM, "rs")
    recess(img, (x, y, r, b))
    d = Pen(img)
    for hz, txt in ((20, "20"), (100, "100"), (500, "500"), (2000, "2k"), (10000, "10k")):
        px = x + min(103, int(freq_position(hz)))
        d.line([(px, b + 2), (px, b + 3)], fill=TICK)
        anchor = "ls" if hz == 20 else ("rs" if hz == 10000 else "ms")
        tx = px + (0 if hz == 20 else (1 if hz == 10000 else 0.5))
        draw_text(img, (tx, b + 11), txt, f, LABEL_DIM, anchor)

    # Key mode: the handle's left edge stops at the left end, the middle and
    # the right end of the track (handle width short of its length).
    x, y, r, b = box("AGMode")
    hw = RESOURCES[image_of("AGMode")][0]
    draw_text(img, (23, y + 4), "Key", f, LABEL_DIM, "lm")
    recess(img, (x, y, r, b))
    for stop, txt in zip(mode_stops(x, r + 1 - hw), ("Full", "Filter", "Listen")):
        draw_text(img, (stop + hw / 2, b + 10), txt, f, LABEL, "ms")

    x, y, r, b = box("gate lamps")
    draw_text(img, (23, y + 5.5), "Gate", f, LABEL_DIM, "lm")


def mode_stops(lo, hi):
    """Handle positions of a three-step fader between lo and hi."""
    return [lo + int((hi - lo) * q) for q in (0.0, 0.5, 1.0)]


def level_area(img):
    l, t, r, b = box("ALMode")
    hh = RESOURCES[image_of("ALMode")][1]
    d = Pen(img)
    f = font("regular", 7)
    cx = (l + r + 1) // 2
    # Slot the handle rides in, from the top stop to the bottom stop.
    d.rectangle([cx - 2, t + 2, cx + 1, b - 2], fill=RECESS_DARK)
    d.line([(cx + 2, t + 2), (cx + 2, b - 2)], fill=RECESS_LIGHT)
    d.line([(cx - 2, b - 1), (cx + 2, b - 1)], fill=RECESS_LIGHT)
    # Position 1 (fast) is at the top.
    for top, txt in zip(mode_stops(t, b + 1 - hh), ("Fast", "Med", "Slow")):
        cy = top + hh // 2
        d.line([(r + 2, cy), (r + 4, cy)], fill=TICK)
        d.line([(l - 3, cy), (l - 1, cy)], fill=TICK)
        draw_text(img, (r + 7, cy + 0.5), txt, f, LABEL, "lm")


def compress_area(img):
    x, y, r, b = box("curve")
    recess(img, (x, y, r, b))
    f = font("regular", 7)
    # Both axes run from -60 to 0 dB over the grid's columns and rows.
    for level in (0, -20, -40, -60):
        row = y + curve_row(level)
        draw_text(img, (r + 4, row + 0.5), str(level), f, LABEL_DIM, "lm")
    for level in (-60, -40, -20, 0):
        col = x + curve_col(level)
        anchor = "ls" if level == -60 else ("rs" if level == 0 else "ms")
        tx = col + (0 if level == -60 else (1 if level == 0 else 0.5))
        draw_text(img, (tx, b + 10), str(level), f, LABEL_DIM, anchor)

    x, y, r, b = box("gain reduction")
    draw_text(img, (x, y - 4), "GAIN REDUCTION", font("bold", 7), LABEL_DIM, "ls", 1)
    draw_text(img, (r + 1, y - 4), "dB", f, LABEL_DIM, "rs")
    recess(img, (x, y, r, b))
    # The bar grows from the right: its n-th segment lights at n dB for
    # n = 1..6, then at 8, 10, ... 18 dB.
    for seg, txt in ((1, "1"), (3, "3"), (6, "6"), (8, "10"), (12, "18")):
        draw_text(img, (r + 1 - seg * 8 + 4, b + 10), txt, f, LABEL_DIM, "ms")


def curve_col(level):
    return int(89 * (level + 60) / 60.0)


def curve_row(level):
    return int(75 - 75 * (level + 60) / 60.0)


def soft_clip_area(img):
    x, y, r, b = box("soft clip")
    recess(img, (x, y, r, b))
    draw_text(img, (x, y - 5), "OUTPUT PEAK", font("bold", 7), LABEL_DIM, "ls", 1)
    draw_text(img, (r + 1, y - 5), "dB", font("regular", 7), LABEL_DIM, "rs")


def limit_area(img):
    x, y, r, b = box("limit lamp")
    draw_text(img, (x - 3, (y + b + 1) / 2), "Active", font("regular", 7), LABEL_DIM, "rm")


def output_area(img):
    x, y, r, b = box("power")
    draw_text(img, ((x + r + 1) / 2, y - 5), "POWER", font("bold", 7), LABEL_DIM, "ms", 1)


def emblem(img, cx, cy, r):
    """The product's emblem: a ring holding a transfer curve with its knee."""
    k = r / 17.0

    def paint(d, s):
        d.ellipse([(cx - r - 1) * s, (cy - r - 1) * s, (cx + r + 1) * s, (cy + r + 1) * s],
                  fill=(12, 13, 15, 255))
        d.ellipse([(cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s],
                  fill=(46, 50, 56, 255))
        d.ellipse([(cx - r + 2.2) * s, (cy - r + 2.2) * s, (cx + r - 2.2) * s, (cy + r - 2.2) * s],
                  fill=(22, 25, 28, 255))
        # Output over input: slope 1 up to the knee, then flat.
        pts = [(cx - 10 * k, cy + 9 * k), (cx + 1 * k, cy - 2 * k), (cx + 10 * k, cy - 5.5 * k)]
        d.line([(px * s, py * s) for px, py in rounded_path(pts, 5.0 * k)],
               fill=ACCENT + (255,), width=int(2.2 * k * s), joint="curve")
        d.line([((cx - 10 * k) * s, (cy + 11 * k) * s), ((cx + 10 * k) * s, (cy + 11 * k) * s)],
               fill=(70, 76, 84, 255), width=int(1.0 * k * s))
    composite(img, smooth_layer(img.size, paint))


def badge(img):
    """The emblem between the limiter and the output sections, beside the
    product name."""
    emblem(img, 310.5, 250.5, 17.0)
    draw_text(img, (334, 249), "HALVORN", font("bold", 12), (206, 214, 222), "ls", 1)
    draw_text(img, (335, 260), "DYNAMICS", font("bold", 7), ACCENT, "ls", 3)
    # Under the output section, level with the maker's name at the left.
    draw_text(img, (345, LOGO_AREA[1] + 21), "STEREO DYNAMICS PROCESSOR", font("bold", 6),
              LABEL_DIM, "ms", 1)


def logo(img):
    l, t, r, b = LOGO_AREA
    cx = (l + r + 1) / 2
    draw_text(img, (cx, t + 12), "Halvorn Dynamics", font("bold", 9), (214, 222, 230), "ms")
    draw_text(img, (cx, t + 21), "CORVANE", font("bold", 7), ACCENT, "ms", 3)


def rounded_path(pts, radius):
    """The polyline through pts with its corners rounded off."""
    out = [pts[0]]
    for i in range(1, len(pts) - 1):
        (x0, y0), (x1, y1), (x2, y2) = pts[i - 1], pts[i], pts[i + 1]
        d0 = math.hypot(x1 - x0, y1 - y0)
        d1 = math.hypot(x2 - x1, y2 - y1)
        r = min(radius, d0 / 2, d1 / 2)
        a = (x1 - (x1 - x0) / d0 * r, y1 - (y1 - y0) / d0 * r)
        b = (x1 + (x2 - x1) / d1 * r, y1 + (y2 - y1) / d1 * r)
        for k in range(9):
            t = k / 8.0
            # Quadratic curve through the corner: close to a quarter circle.
            out.append(((1 - t) ** 2 * a[0] + 2 * (1 - t) * t * x1 + t * t * b[0],
                        (1 - t) ** 2 * a[1] + 2 * (1 - t) * t * y1 + t * t * b[1]))
    out.append(pts[-1])
    return out


def flow_lines(img):
    """The signal flow between the module switches: in at the left, through
    the gate, auto level, compressor, soft clipper and limiter, out through the
    power switch at the right. Lines run in the gutters between the plates."""
    ag, al, co, sc, li, pw = (box(n) for n in ("AGOn", "ALOn", "COn", "SCOn", "LOn", "power"))

    def mid(b):
        return (b[1] + b[3] + 1) / 2.0

    down = (PLATES["AutoGate"][2] + PLATES["Compress"][0] + 1) / 2.0 - 2.5
    up = down + 5
    right = (PLATES["Compress"][2] + PLATES["Limit"][0] + 1) / 2.0
    margin = (PLATES["Limit"][2] + PANEL_W + 1) / 2.0
    # The auto level's line comes in above its switch's middle and leaves
    # below it, clear of the speed fader's top stop.
    al_in, al_out = al[1] + 3, al[1] + 8
    paths = [
        [(0, mid(ag)), (ag[0] - 1, mid(ag))],
        [(ag[2] + 2, mid(ag)), (down, mid(ag)), (down, al_in), (al[2] + 2, al_in)],
        [(al[2] + 2, al_out), (up, al_out), (up, mid(co)), (co[0] - 1, mid(co))],
        [(co[2] + 2, mid(co)), (sc[0] - 1, mid(sc))],
        [(sc[2] + 2, mid(sc)), (margin, mid(sc)), (margin, mid(li)), (li[2] + 2, mid(li))],
        [(li[0] - 1, mid(li)), (right, mid(li)), (right, mid(pw)), (pw[0] - 1, mid(pw))],
        [(pw[2] + 2, mid(pw)), (PANEL_W, mid(pw))],
    ]

    def paint(d, s):
        for pts in paths:
            line = rounded_path(pts, 4.0)
            d.line([(px * s, py * s) for px, py in line], fill=FLOW + (255,), width=2 * s,
                   joint="curve")
            (x0, y0), (x1, y1) = pts[-2], pts[-1]
            dx = (x1 > x0) - (x1 < x0)
            dy = (y1 > y0) - (y1 < y0)
            back = (x1 - dx * 5.0, y1 - dy * 5.0)
            side = (-dy * 3.5, dx * 3.5)
            d.polygon([(x1 * s, y1 * s),
                       ((back[0] + side[0]) * s, (back[1] + side[1]) * s),
                       ((back[0] - side[0]) * s, (back[1] - side[1]) * s)],
                      fill=FLOW + (255,))
    composite(img, smooth_layer(img.size, paint))
    f = font("bold", 7)
    draw_text(img, (2, ag[1] + 1), "IN", f, FLOW, "ls", 1)
    # OUT runs down the narrow margin at the right, under its arrow.
    w = int(math.ceil(spaced_width("OUT", f, 1))) + 2
    x0, y0 = int(margin) - 4, int(mid(pw)) + 6
    tag = img.crop((E(x0), E(y0), E(x0 + 9), E(y0 + w))).rotate(90, expand=True)
    draw_text(tag, (1, 7), "OUT", f, FLOW, "ls", 1)
    img.paste(tag.rotate(-90, expand=True), (E(x0), E(y0)))


def draw_panel():
    img = panel_base()
    for caption, plate_box in PLATES.items():
        plate(img, plate_box, caption)
    flow_lines(img)
    for name, kind, _, images in CONTROLS:
        if kind == "switch" and images[0] in RESOURCES:
            switch_well(img, box(name))
        elif kind == "field":
            recess(img, box(name), fill=(0, 0, 0))
    gate_area(img)
    level_area(img)
    compress_area(img)
    soft_clip_area(img)
    limit_area(img)
    output_area(img)
    badge(img)
    for name, kind, _, _ in CONTROLS:
        if kind == "knob":
            knob_body(img, name)
    logo(img)
    return no_white(img)


# ---------------------------------------------------------------------------
# Buttons

def button_face(size, on, backdrop, radius=3):
    """A key cap of logical size (w, h) over backdrop (an RGB image of that
    size at the factor)."""
    w, h = size
    img = backdrop.copy()
    if on:
        top, bottom, edge, rim = (255, 196, 104), (226, 128, 32), (74, 40, 8), (255, 226, 170)
    else:
        top, bottom, edge, rim = (84, 89, 97), (58, 62, 68), (14, 15, 17), (112, 118, 127)
    face = Image.new("RGB", img.size)
    lerp_rows(face, (0, 0, img.size[0] - 1, img.size[1] - 1), top, bottom)
    outer = Image.new("RGB", img.size, edge)
    img.paste(outer, (0, 0), rounded_mask(img.size, radius))
    il, it, ir, ib = dev_box(1, 1, w - 2, h - 2)
    inner = face.crop((il, it, ir + 1, ib + 1))
    Pen(inner, (il, it)).line([(3, 1), (w - 4, 1)], fill=rim)
    img.paste(inner, (il, it), rounded_mask(inner.size, radius - 1))
    return img


def fit_font(labels, width):
    measure = ImageDraw.Draw(Image.new("RGB", (1, 1)))
    for kind, size in (("bold", 8), ("bold", 7)):
        f = font(kind, size)
        if all(measure.textlength(t, font=f) <= width * F for t in labels):
            return f
    return font("regular", 7)


def control_with_image(iid):
    return next(row[0] for row in CONTROLS if row[3] and row[3][0] == iid)


def draw_button(iid, panel):
    """Off in the upper half, lit in the lower half; the corners show the
    panel the button sits on."""
    w, h2 = RESOURCES[iid]
    h = h2 // 2
    x, y, _, _ = box(control_with_image(iid))
    label = BUTTON_LABELS[iid]
    img = Image.new("RGB", dev_size(w, h2))
    back = crop_box(panel, x, y, w, h)
    f = fit_font(BUTTON_LABELS.values(), 45)
    for state in (0, 1):
        cell = button_face((w, h), state == 1, back)
        if state:
            draw_text(cell, (w / 2, h / 2 + 1), label, f, (108, 56, 8), "mm")
            draw_text(cell, (w / 2, h / 2), label, f, (50, 24, 0), "mm")
        else:
            draw_text(cell, (w / 2, h / 2 + 1), label, f, (20, 21, 24), "mm")
            draw_text(cell, (w / 2, h / 2), label, f, (176, 184, 194), "mm")
        img.paste(cell, (0, state * E(h)))
    return no_white(img)


def draw_limit_lamp(panel):
    iid = image_of("limit lamp")
    w, h2 = RESOURCES[iid]
    h = h2 // 2
    x, y, _, _ = box("limit lamp")
    img = Image.new("RGB", dev_size(w, h2))
    back = crop_box(panel, x, y, w, h)
    for state in (0, 1):
        cell = lamp_disc((w / 2, h / 2), 5.2, (230, 40, 30), state == 1, back)
        img.paste(cell, (0, state * E(h)))
    return no_white(img)


def lamp_disc(centre, r, colour, lit, backdrop):
    """A round lamp of radius r (logical) over a copy of backdrop."""
    img = backdrop.copy()
    size = img.size
    cx, cy = centre
    dark = mix(colour, (16, 16, 18), 0.78)

    def paint(d, s):
        def disc(rr, c, ox=0.0, oy=0.0):
            d.ellipse([(cx + ox - rr) * s, (cy + oy - rr) * s, (cx + ox + rr) * s, (cy + oy + rr) * s],
                      fill=c)
        disc(r + 1, (10, 10, 12, 255))
        if lit:
            disc(r, colour + (255,))
            disc(r * 0.62, mix(colour, (255, 250, 230), 0.55) + (255,), -0.3, -0.3)
            disc(r * 0.25, (255, 252, 240, 230), -r * 0.3, -r * 0.35)
        else:
            disc(r, dark + (255,))
            disc(r * 0.3, mix(dark, (200, 200, 200), 0.25) + (200,), -r * 0.3, -r * 0.35)
    composite(img, smooth_layer(size, paint))
    return img


# ---------------------------------------------------------------------------
# Lamps and meters

LAMP_COLOURS = [(236, 44, 36), (246, 200, 40), (60, 220, 70)]


def draw_gate_lamps(panel, lit):
    x, y, _, _ = box("gate lamps")
    img = Image.new("RGB", dev_size(72, 12))
    for i, colour in enumerate(LAMP_COLOURS):
        cell = lamp_bar(crop_box(panel, x + i * 24, y, 24, 12), colour, lit)
        img.paste(cell, (E(i * 24), 0))
    return no_white(img)


def lamp_bar(cell, colour, lit):
    """A rounded rectangular lamp across most of a 24 x 12 cell."""
    dark = mix(colour, (14, 14, 16), 0.8)

    def paint(d, s):
        d.rounded_rectangle([2 * s, 1 * s, 22 * s, 11 * s], 2.5 * s, fill=(8, 8, 10, 255))
        if lit:
            glow = mix(colour, (255, 252, 235), 0.6)
            d.rounded_rectangle([3 * s, 2 * s, 21 * s, 10 * s], 2 * s, fill=colour + (255,))
            d.rounded_rectangle([5 * s, 3 * s, 19 * s, 6 * s], 1.5 * s, fill=glow + (255,))
        else:
            d.rounded_rectangle([3 * s, 2 * s, 21 * s, 10 * s], 2 * s, fill=dark + (255,))
            d.rounded_rectangle([5 * s, 3 * s, 19 * s, 4.5 * s], 1 * s,
                                fill=mix(dark, (180, 180, 180), 0.16) + (255,))
    composite(cell, smooth_layer(cell.size, paint))
    return cell


def draw_gain_segments(lit):
    img = Image.new("RGB", dev_size(96, 8), WINDOW_BG)
    d = Pen(img)
    on, off = LIT, (58, 38, 18)
    for i in range(12):
        x = i * 8
        if lit:
            d.rectangle([x + 1, 1, x + 6, 6], fill=on)
            d.line([(x + 1, 1), (x + 6, 1)], fill=(255, 214, 140))
            d.line([(x + 1, 6), (x + 6, 6)], fill=(214, 120, 30))
        else:
            d.rectangle([x + 1, 1, x + 6, 6], fill=off)
            d.line([(x + 1, 1), (x + 6, 1)], fill=(72, 50, 28))
    return no_white(img)


def draw_curve_grid():
    img = Image.new("RGB", dev_size(90, 76), WINDOW_BG)
    d = Pen(img)
    grid, major = (30, 44, 47), (46, 66, 70)
    cols = [curve_col(level) for level in range(-60, 1, 10)]
    rows = [curve_row(level) for level in range(-60, 1, 10)]
    for c in cols:
        d.line([(c, 0), (c, 75)], fill=grid)
    for r in rows:
        d.line([(0, r), (89, r)], fill=grid)
    # Unity line: output equals input.
    for i in range(0, 90, 3):
        y = 75 - int(i * 75 / 89.0)
        d.point((i, y), fill=(58, 82, 86))
    d.rectangle([0, 0, 89, 75], outline=major)
    return no_white(img)


def draw_freq_strip():
    img = Image.new("RGB", dev_size(104, 16), WINDOW_BG)
    d = Pen(img)
    # Groove the pass band is painted into (rows 7 to 10).
    d.rectangle([0, 6, 103, 11], fill=(4, 6, 7))
    d.line([(0, 12), (103, 12)], fill=(34, 42, 45))
    for hz in (20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 600, 700, 800, 900,
               1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000):
        x = min(103, int(freq_position(hz)))
        decade = hz in (20, 100, 500, 2000, 10000)
        c = (96, 120, 126) if decade else (46, 60, 64)
        d.line([(x, 1), (x, 4 if decade else 3)], fill=c)
        d.line([(x, 14 if decade else 15), (x, 15)], fill=c)
    return no_white(img)


def draw_gate_mode_track():
    w, h = RESOURCES[image_of("AGMode", 1)]
    hw = RESOURCES[image_of("AGMode")][0]
    img = Image.new("RGB", dev_size(w, h), (30, 32, 36))
    d = Pen(img)
    d.rectangle([3, 2, w - 4, 4], fill=RECESS_DARK)
    d.line([(3, 5), (w - 4, 5)], fill=(70, 76, 84))
    for stop in mode_stops(0, w - hw):
        cx = stop + hw // 2
        d.line([(cx - 1, 3), (cx, 3)], fill=(90, 96, 104))
    return no_white(img)


def draw_vertical_track():
    img = Image.new("RGB", dev_size(8, 45), (30, 32, 36))
    d = Pen(img)
    d.rectangle([2, 2, 5, 42], fill=RECESS_DARK)
    d.line([(6, 2), (6, 42)], fill=(70, 76, 84))
    return no_white(img)


def draw_fader_handle(horizontal):
    """10 x 7 cap; its corners are the key colour so the track shows there."""
    w, h = 10, 7
    img = Image.new("RGB", dev_size(w, h), WHITE)
    d = Pen(img)
    d.rectangle([0, 1, 9, 5], fill=(20, 21, 24))
    d.rectangle([1, 0, 8, 6], fill=(20, 21, 24))
    if F == 1:
        for yy in range(1, 6):
            d.line([(1, yy), (8, yy)], fill=mix((214, 220, 228), (120, 126, 136), (yy - 1) / 4.0))
    else:
        # The same shading, one step per device row instead of per logical row.
        top, bottom = E(1) + (E(2) - E(1) - 1) / 2.0, E(5) + (E(6) - E(5) - 1) / 2.0
        for y in range(E(1), E(6)):
            t = min(1.0, max(0.0, (y - top) / (bottom - top)))
            ImageDraw.Draw(img).line([(E(1), y), (E(9) - 1, y)],
                                     fill=mix((214, 220, 228), (120, 126, 136), t))
    d.line([(2, 1), (7, 1)], fill=(238, 242, 246))
    # Grip line across the middle, in the accent colour.
    if horizontal:
        d.line([(4, 2), (4, 4)], fill=(30, 110, 120))
        d.line([(5, 2), (5, 4)], fill=(30, 110, 120))
    else:
        d.line([(2, 3), (7, 3)], fill=(30, 110, 120))
    return img


def draw_knob_dot():
    """7 x 7 handle dot, palettised; white is the key around it. Its edge is
    blended against the knob face it always sits on."""
    size = dev_size(7, 7)

    def paint(d, s):
        d.ellipse([0.9 * s, 0.9 * s, 6.1 * s, 6.1 * s], fill=(24, 64, 70, 255))
        d.ellipse([1.4 * s, 1.4 * s, 5.6 * s, 5.6 * s], fill=(150, 236, 244, 255))
        d.ellipse([2.2 * s, 2.0 * s, 4.2 * s, 4.0 * s], fill=(226, 252, 254, 255))
    layer = smooth_layer(size, paint)
    img = Image.new("RGB", size, WHITE)
    face = Image.new("RGBA", size, KNOB_FACE + (255,))
    face.alpha_composite(layer)
    alpha = layer.split()[3]
    px, apx, fpx = img.load(), alpha.load(), face.load()
    for y in range(size[1]):
        for x in range(size[0]):
            if apx[x, y] >= 60:
                px[x, y] = fpx[x, y][:3]
    return to_palette(img)


def to_palette(img):
    colours = sorted(set(img.getdata()))
    if len(colours) > 256:
        raise SystemExit("draw.py: too many colours for a palettised image")
    index = {c: i for i, c in enumerate(colours)}
    out = Image.new("P", img.size)
    out.putdata([index[c] for c in img.getdata()])
    # A full table of 256 entries: the widest-read form of an 8-bit bitmap.
    flat = []
    for c in colours + [(0, 0, 0)] * (256 - len(colours)):
        flat.extend(c)
    out.putpalette(flat)
    return out


def draw_unused_dot():
    img = Image.new("RGB", dev_size(7, 7), WHITE)
    Pen(img).ellipse([1, 1, 5, 5], fill=(150, 236, 244))
    return img


def draw_soft_clip_scale():
    """87 x 31 face of the soft clipper's peak meter. The needle is 3 pixels
    wide; for a reading p (0..1, linear) its centre column is 1 + 84 p."""
    w, h = 87, 31
    img = Image.new("RGB", dev_size(w, h))
    lerp_rows(img, (0, 0, img.size[0] - 1, img.size[1] - 1), (232, 222, 190), (206, 192, 152))
    d = Pen(img)
    ink = (44, 38, 30)
    f = font("regular", 7)

    def col(p):
        return 1 + int(84 * p)
    # Knee of the soft clipper's curve: from an output of 0.51 it bends.
    knee = 0.4 * 1.2738854
    d.rectangle([col(knee), 18, col(1.0), 20], fill=(212, 110, 40))
    d.rectangle([col(0.0), 18, col(knee) - 1, 20], fill=(112, 104, 88))
    d.rectangle([col(0.891), 18, col(1.0), 20], fill=(196, 40, 30))
    for db in (-20, -12, -9, -6, -4, -3, -2, -1, 0):
        p = 10 ** (db / 20.0)
        x = col(p)
        major = db in (-12, -6, -3, -1, 0)
        d.line([(x, 12 if major else 14), (x, 17)], fill=ink)
    for db, txt in ((-12, "12"), (-6, "6"), (-3, "3"), (0, "0")):
        x = col(10 ** (db / 20.0))
        anchor = "rs" if db == 0 else "ms"
        draw_text(img, (x + (1 if db == 0 else 0.5), 10), txt, f, ink, anchor)
    draw_text(img, (col(0.25), 28), "LINEAR", font("bold", 6), (132, 120, 100), "ms", 1)
    draw_text(img, (col(0.75) + 1, 28), "SOFT", font("bold", 6), (168, 96, 44), "ms", 1)
    # Glass shade along the top edge.
    d.line([(0, 0), (w - 1, 0)], fill=(150, 140, 112))
    d.line([(0, 1), (w - 1, 1)], fill=(196, 186, 154))
    return no_white(img)


def draw_needle():
    img = Image.new("RGB", dev_size(3, 31), WHITE)
    d = Pen(img)
    d.line([(1, 2), (1, 30)], fill=(206, 28, 22))
    d.line([(0, 8), (0, 21)], fill=(120, 20, 16))
    d.line([(2, 8), (2, 21)], fill=(120, 20, 16))
    return img


# ---------------------------------------------------------------------------
# Credits (1002)

def draw_credits():
    img = Image.new("RGB", dev_size(PANEL_W, PANEL_H))
    lerp_rows(img, (0, 0, img.size[0] - 1, img.size[1] - 1), (24, 28, 32), (10, 12, 14))
    # A soft glow behind the title.
    glow = Image.new("L", img.size, 0)
    Pen(glow).ellipse([70, 40, 350, 200], fill=60)
    glow = glow.filter(ImageFilter.GaussianBlur(36 * F))
    img.paste(Image.new("RGB", img.size, (44, 92, 100)), (0, 0), glow)
    d = Pen(img)
    d.rectangle([8, 8, PANEL_W - 9, PANEL_H - 9], outline=(52, 60, 66))
    d.rectangle([10, 10, PANEL_W - 11, PANEL_H - 11], outline=(30, 36, 40))
    emblem(img, 210.5, 72.5, 26.0)
    draw_text(img, (210, 136), "Halvorn Dynamics", font("bold", 28), (226, 234, 240), "ms")
    draw_text(img, (210, 156), "STEREO DYNAMICS PROCESSOR", font("bold", 9), ACCENT, "ms", 3)
    d.line([(110, 170), (310, 170)], fill=(56, 70, 76))

    chain = ["AutoGate", "AutoLevel", "Compress", "Soft Clip", "Limit"]
    f = font("regular", 9)
    # Measured in device pixels, so the names sit at the widths they have.
    t = ImageDraw.Draw(img)
    x = 210 * F - (sum(t.textlength(c, font=f) for c in chain) + 14 * F * (len(chain) - 1)) / 2
    for i, c in enumerate(chain):
        t.text((x, 190 * F), c, font=f, fill=(188, 198, 206), anchor="ls")
        x += t.textlength(c, font=f)
        if i < len(chain) - 1:
            t.text((x + 4 * F, 189 * F), ">", font=f, fill=FLOW, anchor="ls")
            x += 14 * F

    lines = [
        "A look-ahead gate keyed by a band-limited side chain,",
        "an automatic level rider, a compressor, a soft clipper",
        "and a peak limiter in one stereo plug-in.",
    ]
    for i, t in enumerate(lines):
        draw_text(img, (210, 220 + 14 * i), t, font("regular", 9), (140, 150, 158), "ms")

    draw_text(img, (210, 294), "CORVANE", font("bold", 14), (214, 222, 230), "ms", 6)
    draw_text(img, (210, 310), "Audio software", font("regular", 9), (124, 134, 142), "ms")

    # The editor writes the version line into VERSION_LINE, in white, so that
    # strip stays dark and empty.
    vl, vt, vr, vb = VERSION_LINE
    d.line([(vl, vt - 6), (PANEL_W - 42, vt - 6)], fill=(46, 56, 62))
    draw_text(img, (PANEL_W - 42, vb - 2), "Click to close", font("regular", 8),
              (110, 120, 128), "rs")
    return no_white(img)


# ---------------------------------------------------------------------------
# Output

def build():
    check_table()
    panel = draw_panel()
    images = {1001: panel, 1002: draw_credits()}
    images[1003] = draw_gate_lamps(panel, True)
    images[1004] = draw_gate_lamps(panel, False)
    images[1005] = draw_unused_dot()
    for iid in BUTTON_LABELS:
        images[iid] = draw_button(iid, panel)
    images[1011] = draw_knob_dot()
    images[1012] = draw_gate_mode_track()
    images[1013] = draw_fader_handle(True)
    images[1016] = draw_freq_strip()
    images[1018] = draw_vertical_track()
    images[1019] = draw_fader_handle(False)
    images[1020] = draw_curve_grid()
    images[1021] = draw_gain_segments(True)
    images[1022] = draw_gain_segments(False)
    images[1024] = draw_soft_clip_scale()
    images[1025] = draw_needle()
    images[1027] = draw_limit_lamp(panel)
    for iid, img in images.items():
        if img.size != dev_size(*RESOURCES[iid]):
            raise SystemExit("draw.py: image %d is %dx%d, expected %dx%d"
                             % ((iid,) + img.size + dev_size(*RESOURCES[iid])))
        if iid not in KEYED and WHITE in set(img.convert("RGB").getdata()):
            raise SystemExit("draw.py: image %d uses the transparency key" % iid)
    missing = set(RESOURCES) - set(images)
    if missing:
        raise SystemExit("draw.py: no drawing for %s" % sorted(missing))
    return images


RC_TEMPLATE = """\
// Bitmaps of the editor, drawn by tools/artwork/draw.py; do not edit the
// images by hand, change the program and run it again.

#include <winresrc.h>

LANGUAGE LANG_GERMAN, SUBLANG_GERMAN

%s
"""


def set_dir(factor):
    """Where the set of a factor goes: beside resources.rc for factor 1, in
    a folder named by the factor in percent for the others."""
    if factor == 1:
        return OUT_DIR
    return os.path.join(OUT_DIR, "%d" % round(factor * 100))


def write_outputs(images):
    out = set_dir(F)
    os.makedirs(out, exist_ok=True)
    for iid in sorted(images):
        img = images[iid]
        if iid == 1011:
            assert img.mode == "P"
        else:
            img = img.convert("RGB")
        img.save(os.path.join(out, "%d.bmp" % iid), format="BMP")
    if F != 1:
        return
    lines = "\n".join('%d BITMAP "%d.bmp"' % (iid, iid) for iid in sorted(images))
    # The sets at the other factors, drawn by runs with --factor, under ids of
    # their own: the set at 1's plus 10000 for 1.5 and 20000 for 2.
    lines += ("\n\n// The same bitmaps drawn at the scale factors 1.5 and 2: the ids plus 10000 and 20000.\n"
              + "\n".join('%d BITMAP "%s/%d.bmp"' % (iid + offset, folder, iid)
                          for offset, folder in ((10000, "150"), (20000, "200"))
                          for iid in sorted(images)))
    with open(os.path.join(OUT_DIR, "resources.rc"), "w", newline="\n") as f:
        f.write(RC_TEMPLATE % lines)


# ---------------------------------------------------------------------------
# Preview: the panel as the editor paints it, controls in a chosen state.

def keyed(dst, src, at):
    """Draws src over dst leaving out its white pixels, as keyed drawing does."""
    src = src.convert("RGB")
    mask = Image.new("L", src.size, 0)
    m, px = mask.load(), src.load()
    for y in range(src.size[1]):
        for x in range(src.size[0]):
            m[x, y] = 0 if px[x, y] == WHITE else 255
    dst.paste(src, at, mask)


PREVIEW_STATES = {"AGOn": 1, "ALOn": 0, "COn": 1, "SCOn": 1, "LOn": 1, "power": 1, "bypass": 0,
                  "AGAuto": 1, "AGPredict": 1, "AGCalib": 0, "CAuto": 0, "LAuto": 1,
                  "limit lamp": 1}

# Normalised knob values and field texts of the preview: the defaults of a
# new instance, for the most part.
PREVIEW_KNOBS = {"AGThresh": 1 / 3.0, "AGAttack": 0.01, "AGHold": 0.0, "AGRelease": 0.02,
                 "ALThresh": 0.375, "CThresh": 2 / 3.0, "CRatio": 1 / 7.0, "CAttack": 0.1,
                 "CRelease": 0.0, "CMakeUp": 0.25, "LThresh": 1.0, "LRelease": 0.5}
PREVIEW_FIELDS = {"AGThresh": "-40.0 dB", "AGAttack": "Predict", "AGHold": "1 ms",
                  "AGRelease": "Auto", "ALThresh": "-60.0 dB", "CThresh": "-20.0 dB",
                  "CRatio": "2.0 : 1", "CAttack": "10.0 ms", "CRelease": "10 ms",
                  "CMakeUp": "0.0 dB", "LThresh": "0.0 dB", "LRelease": "Auto"}


def preview(images, out_dir):
    suffix = "" if F == 1 else "-%d" % round(F * 100)
    compose(images, PREVIEW_STATES, out_dir, "preview" + suffix)
    compose(images, dict.fromkeys(PREVIEW_STATES, 0), out_dir, "preview-off" + suffix)


def preview_font(size):
    # The editor writes its fields in Arial; Liberation Sans has its metrics.
    arial = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
    if os.path.exists(arial):
        return ImageFont.truetype(arial, font_size(size))
    return font("regular", size - 1)


def compose(images, states, out_dir, stem):
    """The panel painted the way the editor paints it, from the same rows,
    each image placed at its rectangle's corner times the factor."""
    img = images[1001].copy()
    d = Pen(img)
    t = ImageDraw.Draw(img)
    for name, kind, geometry, ids in CONTROLS:
        if kind == "switch" and ids[0] in images:
            l, t_, r, b = box(name)
            h = E(b - t_ + 1)
            state = states[name]
            sw = images[ids[0]]
            img.paste(sw.crop((0, state * h, sw.size[0], state * h + h)), (E(l), E(t_)))
        elif kind == "knob":
            x, y, _, _ = box(name)
            a = 5 * math.pi / 4 - 3 * math.pi / 2 * PREVIEW_KNOBS[name]
            px = int(0.5 + 11 + math.cos(a) * (11 - 4))
            py = int(0.5 + 11 - math.sin(a) * (11 - 4))
            keyed(img, images[ids[1]], (E(x + px - 3), E(y + py - 3)))
        elif kind == "field":
            l, t_, r, b = box(name)
            d.rectangle([l, t_, r, b], fill=(0, 0, 0))
            t.text(((l + r + 1) / 2 * F, (t_ + b + 1) / 2 * F), PREVIEW_FIELDS[name.split()[0]],
                   font=preview_font(9), fill=FIELD_TEXT, anchor="mm")

    # Key mode in its middle position, level speed at "Med".
    l, t, r, b = box("AGMode")
    img.paste(images[image_of("AGMode", 1)], (E(l), E(t)))
    hw = RESOURCES[image_of("AGMode")][0]
    keyed(img, images[image_of("AGMode")], (E(mode_stops(l, r + 1 - hw)[1]), E(t)))
    l, t, r, b = box("ALMode")
    hh = RESOURCES[image_of("ALMode")][1]
    keyed(img, images[image_of("ALMode")], (E(l), E(mode_stops(t, b + 1 - hh)[1])))

    # Key filter band from 500 Hz to 5 kHz (the defaults), with the handles.
    l, t, r, b = box("AGFreq")
    img.paste(images[image_of("AGFreq")], (E(l), E(t)))
    lo = l + (5189 - 20) / 9980.0 * (r + 1 - l)
    hi = l + (8886 - 20) / 9980.0 * (r + 1 - l)
    d.rectangle([int(lo) + 1, t + 7, int(hi) - 1, b - 5], fill=(0, 130, 0))
    for hx in (int(lo), int(hi - 6)):
        cols = [(204, 255, 255), (102, 153, 153), (102, 153, 153), (68, 68, 68), (34, 34, 34),
                (51, 51, 102)]
        for i, c in enumerate(cols):
            d.line([(hx + i, t), (hx + i, b - 1)], fill=c)
        d.line([(hx + 1, t), (hx + 2, t)], fill=(153, 204, 204))
        d.line([(hx + 3, t), (hx + 4, t)], fill=(51, 51, 102))
        d.point((hx, b - 1), fill=(153, 204, 204))
        d.point((hx + 5, b - 1), fill=(153, 204, 204))

    # Gate open: the green cell lit.
    l, t, r, b = box("gate lamps")
    img.paste(images[image_of("gate lamps", 1)], (E(l), E(t)))
    img.paste(images[image_of("gate lamps")].crop((E(48), 0, E(72), E(12))), (E(l + 48), E(t)))

    # Compressor curve for -20 dB, 2 : 1, no make-up.
    l, t, r, b = box("curve")
    img.paste(images[image_of("curve")], (E(l), E(t)))
    curve = [(l + curve_col(-60), t + curve_row(-60)), (l + curve_col(-20), t + curve_row(-20)),
             (l + curve_col(0), t + curve_row(-10))]
    ImageDraw.Draw(img).line([((x + 0.5) * F - 0.5, (y + 0.5) * F - 0.5) for x, y in curve],
                             fill=(0, 255, 0), width=max(1, round(F)))

    # Five segments of gain reduction, lit from the right.
    l, t, r, b = box("gain reduction")
    img.paste(images[image_of("gain reduction", 1)], (E(l), E(t)))
    img.paste(images[image_of("gain reduction")].crop((0, 0, E(40), E(8))), (E(r + 1 - 40), E(t)))

    l, t, r, b = box("soft clip")
    img.paste(images[image_of("soft clip", 1)], (E(l), E(t)))
    keyed(img, images[image_of("soft clip")], (E(l + int(84 * 0.62)), E(t)))

    credits = images[1002].copy()
    vl, vt, vr, vb = VERSION_LINE
    ImageDraw.Draw(credits).text(((vl + 1) * F, (vt + vb) / 2 * F), "Version 1.0.6",
                                 font=preview_font(10), fill=WHITE, anchor="lm")

    os.makedirs(out_dir, exist_ok=True)
    img.save(os.path.join(out_dir, stem + ".png"))
    if F == 1:
        img.resize((PANEL_W * 3, PANEL_H * 3), Image.NEAREST).save(
            os.path.join(out_dir, stem + "3x.png"))
    if states is not PREVIEW_STATES:
        return
    suffix = "" if F == 1 else "-%d" % round(F * 100)
    credits.save(os.path.join(out_dir, "credits%s.png" % suffix))
    if F == 1:
        credits.resize((PANEL_W * 2, PANEL_H * 2), Image.NEAREST).save(
            os.path.join(out_dir, "credits2x.png"))


def main():
    ap = argparse.ArgumentParser(description="Draws the editor's bitmaps.")
    ap.add_argument("--preview", metavar="DIR", help="also write preview images into DIR")
    args = ap.parse_args()
    global F
    for factor in FACTORS:
        F = factor
        images = build()
        write_outputs(images)
        if args.preview:
            preview(images, args.preview)


if __name__ == "__main__":
    main()
