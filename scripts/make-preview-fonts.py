#!/usr/bin/env python3
"""Draws the bitmap fonts of the layer previews (layer numbers and play
times, each plain, bold, outlined and bold outlined) into
Products/MediaServer/Resources/fonts: a text descriptor (.fnt) and one page
picture (.png) per font. Run it again after changing a glyph; the files are
kept in the tree."""
import os
import importlib.util

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "Products", "MediaServer", "Resources", "fonts")

spec = importlib.util.spec_from_file_location("bitmaps", os.path.join(HERE, "make-ui-bitmaps.py"))
bitmaps = importlib.util.module_from_spec(spec)
spec.loader.exec_module(bitmaps)

# 5 x 7 glyphs, rows from the top.
GLYPHS = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    ":": ["00000", "00100", "00100", "00000", "00100", "00100", "00000"],
    "'": ["00100", "00100", "01000", "00000", "00000", "00000", "00000"],
    '"': ["01010", "01010", "10100", "00000", "00000", "00000", "00000"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    " ": ["00000"] * 7,
}
ORDER = "0123456789ER:'\"-. "


def draw(name, scale, bold, outline):
    """One font: glyph cells of the scaled pattern, a bold stroke one pixel
    wider, an outline of one dark pixel around the strokes."""
    pad = 1 if outline else 0
    width = 5 * scale + (1 if bold else 0) + 2 * pad
    height = 7 * scale + 2 * pad
    page_width = 256
    per_row = page_width // (width + 1)
    rows = (len(ORDER) + per_row - 1) // per_row
    page_height = 1
    while page_height < rows * (height + 1):
        page_height *= 2
    ink = set()
    dark = set()
    chars = []
    for index, char in enumerate(ORDER):
        ox = (index % per_row) * (width + 1)
        oy = (index // per_row) * (height + 1)
        strokes = set()
        for gy, line in enumerate(GLYPHS[char]):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale + (1 if bold else 0)):
                            strokes.add((ox + pad + gx * scale + dx, oy + pad + gy * scale + dy))
        ink |= strokes
        if outline:
            for (x, y) in strokes:
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        if (x + dx, y + dy) not in strokes:
                            dark.add((x + dx, y + dy))
        advance = width + (1 if not outline else 0)
        chars.append((ord(char), ox, oy, width, height, 0, 2, advance))

    def pixel(x, y):
        if (x, y) in ink:
            return (255, 255, 255, 255)
        if (x, y) in dark:
            return (0, 0, 0, 255)
        return (0, 0, 0, 0)

    bitmaps.write_png(os.path.join(ROOT, name + "_0.png"), page_width, page_height, pixel)
    base = 2 + height - pad
    lines = [
        'info face="Pravion %s" size=%d bold=%d italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
        "padding=0,0,0,0 spacing=1,1 outline=%d" % (name, height, 1 if bold else 0, pad),
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (height + 4, base, page_width, page_height),
        'page id=0 file="%s_0.png"' % name,
        "chars count=%d" % len(chars),
    ]
    for (cid, x, y, w, h, xo, yo, adv) in chars:
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15"
                     % (cid, x, y, w, h, xo, yo, adv))
    with open(os.path.join(ROOT, name + ".fnt"), "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    os.makedirs(ROOT, exist_ok=True)
    for family, scale in (("number", 2), ("time", 1)):
        for suffix, bold, outline in (("", False, False), ("_b", True, False), ("_o", False, True), ("_bo", True, True)):
            draw(family + suffix, scale, bold, outline)


if __name__ == "__main__":
    main()
