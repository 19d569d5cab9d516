#!/usr/bin/env python3
"""Draws the two built-in test pictures into bitmaps/Resources/: a grid
over a colour wheel (DemoPicture.bmp, 24-bit BMP) and colour bars
(DemoPictureCBars.png). Run again after a change; the pictures are kept in
the tree and compiled in with rcc (QuorlNetMapperTestPatterns.qrc)."""
import colorsys
import math
import pathlib
import struct

from make_pictures import write_png

OUT = pathlib.Path(__file__).resolve().parent / "bitmaps" / "Resources"
WIDTH, HEIGHT = 256, 192


def wheel(x, y):
    if x % 32 == 0 or y % 32 == 0:
        return (255, 255, 255)
    hue = (math.atan2(y - HEIGHT / 2, x - WIDTH / 2) / (2 * math.pi)) % 1.0
    value = 1.0 - min(1.0, math.hypot(x - WIDTH / 2, y - HEIGHT / 2) / 160)
    return tuple(int(c * 255) for c in colorsys.hsv_to_rgb(hue, 1.0, 0.35 + 0.65 * value))


def write_bmp(path, width, height, pixel):
    row_bytes = (width * 3 + 3) & ~3
    rows = bytearray()
    for y in reversed(range(height)):  # bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row.extend((b, g, r))
        row.extend(b"\0" * (row_bytes - len(row)))
        rows.extend(row)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    path.write_bytes(header + info + rows)


BARS = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0), (255, 0, 255), (255, 0, 0), (0, 0, 255), (0, 0, 0)]


def bars(x, y):
    return BARS[x * len(BARS) // WIDTH] + (255,)


OUT.mkdir(parents=True, exist_ok=True)
write_bmp(OUT / "DemoPicture.bmp", WIDTH, HEIGHT, wheel)
write_png(OUT / "DemoPictureCBars.png", WIDTH, HEIGHT, bars)
