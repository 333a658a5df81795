#!/usr/bin/python3
"""Writes the headless backend's text faces for the scale factors 1.5 and 2.

Needs Debian's python3-pil (Pillow) and fonts-dejavu-core:

    apt-get install python3-pil fonts-dejavu-core

Run from anywhere:

    tools/fonts/make-faces.py

The faces go to src/platform/headless/ScaledFaces.cpp as tables of source;
the build does not run this script, and running it twice gives the same
bytes. At factor 1 the backend keeps its own 5 x 8 raster font; these faces
take its place where a window is drawn at a factor, each drawn by FreeType
(through Pillow, without smoothing) at the size of the device's pixels, from
DejaVu Sans Mono and its bold, so that every character keeps the advance the
layout gives it in logical pixels: six of the raster font's columns, seven in
bold.

A face is made for each device size of a logical pixel that the backend
draws text at: 1.5 and 2 for the editor's fonts, 3 and 4 for fonts of 16
pixels and more, which the raster font draws with doubled pixels.
"""

import os
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "..", "..", "src", "platform", "headless", "ScaledFaces.cpp")
FONTS = "/usr/share/fonts/truetype/dejavu"
REGULAR = os.path.join(FONTS, "DejaVuSansMono.ttf")
BOLD = os.path.join(FONTS, "DejaVuSansMono-Bold.ttf")

FIRST, LAST = 32, 126
# Device pixels per logical pixel of the raster font's grid.
FACTORS = [1.5, 2.0, 3.0, 4.0]
# The raster font's capitals stand seven rows high on the baseline; DejaVu's
# cap height is 0.729 of its em.
CAP_ROWS = 7
CAP_HEIGHT = 0.729


def ceil(v):
    return int(-(-v // 1))


def make_face(path, factor, bold):
    columns = int(round((7 if bold else 6) * factor))
    above = ceil(8 * factor)  # one logical row over the capitals
    below = ceil(2 * factor)  # the raster font's descender row and one more
    rows = above + below
    em = int(round(CAP_ROWS * factor / CAP_HEIGHT))
    font = ImageFont.truetype(path, em)
    glyphs = []
    for code in range(FIRST, LAST + 1):
        image = Image.new("1", (columns, rows), 0)
        draw = ImageDraw.Draw(image)
        draw.fontmode = "1"
        draw.text((0, above), chr(code), font=font, fill=1, anchor="ls")
        pixels = image.load()
        glyph = []
        for y in range(rows):
            bits = 0
            for x in range(columns):
                if pixels[x, y]:
                    bits |= 1 << (columns - 1 - x)
            glyph.append(bits)
        glyphs.append(glyph)
    return {"factor": factor, "bold": bold, "columns": columns, "rows": rows, "above": above, "glyphs": glyphs}


def c_name(face):
    return "k%s%d" % ("Bold" if face["bold"] else "Regular", int(face["factor"] * 1000))


def write(faces):
    out = []
    out.append("// Written by tools/fonts/make-faces.py from DejaVu Sans Mono; do not edit.")
    out.append("")
    out.append('#include "platform/headless/RasterFont.h"')
    out.append("")
    out.append("namespace platform {")
    out.append("namespace headless {")
    out.append("namespace {")
    out.append("")
    for face in faces:
        out.append("const std::uint32_t %s[%d][%d] = {" % (c_name(face), LAST - FIRST + 1, face["rows"]))
        digits = (face["columns"] + 3) // 4
        for code, glyph in zip(range(FIRST, LAST + 1), face["glyphs"]):
            rows = ", ".join("0x%0*X" % (digits, r) for r in glyph)
            name = "space" if code == 32 else ("backslash" if code == 92 else chr(code))
            out.append("    {%s},  // %s" % (rows, name))
        out.append("};")
        out.append("")
    out.append("const ScaledFace kFaces[] = {")
    for face in faces:
        out.append("    {%d, %s, %d, %d, %d, &%s[0][0]}," % (int(face["factor"] * 1000), "true" if face["bold"] else "false",
                                                       face["columns"], face["rows"], face["above"], c_name(face)))
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const ScaledFace* scaledFaces(int& count) {")
    out.append("  count = int(sizeof kFaces / sizeof kFaces[0]);")
    out.append("  return kFaces;")
    out.append("}")
    out.append("")
    out.append("}  // namespace headless")
    out.append("}  // namespace platform")
    with open(OUTPUT, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    faces = []
    for factor in FACTORS:
        for bold in (False, True):
            faces.append(make_face(BOLD if bold else REGULAR, factor, bold))
    write(faces)


if __name__ == "__main__":
    main()
