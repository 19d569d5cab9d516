#!/usr/bin/env python3
"""Draws the client's icons and badges as PNG files, with nothing but the
standard library: run it from this folder after changing a picture."""
import math
import struct
import zlib

OUT = "Bin/bitmap/icons/"


def png(name, width, height, pixel, out=None):
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open((out or OUT) + name, "wb") as stream:
        stream.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


CLEAR = (0, 0, 0, 0)


def disc(colour, mark):
    def pixel(x, y):
        dx, dy = x - 31.5, y - 31.5
        if dx * dx + dy * dy > 30 * 30:
            return CLEAR
        return (255, 255, 255, 255) if mark(x, y) else colour
    return pixel


def near_segment(x, y, ax, ay, bx, by, width):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    px, py = ax + t * vx, ay + t * vy
    return math.hypot(x - px, y - py) <= width


def tick(x, y):
    return near_segment(x, y, 16, 33, 27, 44, 4) or near_segment(x, y, 27, 44, 48, 20, 4)


def cross(x, y):
    return near_segment(x, y, 19, 19, 44, 44, 4) or near_segment(x, y, 44, 19, 19, 44, 4)


def folder(x, y):
    if 6 <= x < 28 and 10 <= y < 18:
        return (214, 170, 60, 255)
    if 6 <= x < 58 and 16 <= y < 52:
        return (236, 192, 78, 255)
    return CLEAR


def background(x, y):
    return (58, 64, 76, 255) if (x // 8 + y // 8) % 2 else (66, 72, 86, 255)


def no_visual(x, y):
    dx, dy = x - 31.5, y - 23.5
    ring = 14 <= math.hypot(dx, dy) <= 18
    slash = near_segment(x, y, 20, 35, 43, 12, 2.5)
    return (200, 200, 210, 255) if ring or slash else (40, 44, 52, 255)


def back(x, y):
    arrow = near_segment(x, y, 14, 32, 48, 32, 4) or near_segment(x, y, 14, 32, 30, 16, 4) or near_segment(
        x, y, 14, 32, 30, 48, 4)
    return (230, 230, 235, 255) if arrow else CLEAR


def remove(x, y):
    if 24 <= x < 46 and 12 <= y < 16 or 14 <= x < 56 and 16 <= y < 21:
        return (220, 80, 70, 255)
    if 18 <= x < 52 and 24 <= y < 58 and not (x in (27, 28, 35, 36, 43, 44) and 28 <= y < 54):
        return (220, 80, 70, 255)
    return CLEAR


def upload(x, y):
    shaft = 29 <= x < 41 and 26 <= y < 52
    head = y >= 8 and y < 28 and abs(x - 34.5) <= (y - 8)
    base = 12 <= x < 58 and 54 <= y < 60
    return (90, 170, 230, 255) if shaft or head or base else CLEAR


png("yes.png", 64, 64, disc((40, 170, 70, 255), tick))
png("no.png", 64, 64, disc((205, 50, 50, 255), cross))
png("folder.png", 64, 64, folder)
png("background.png", 64, 48, background)
png("no_visual.png", 64, 48, no_visual)
png("back.png", 64, 64, back)
png("remove.png", 70, 70, remove)
png("upload.png", 70, 70, upload)


def frame(draw):
    """The picture of a toggled-on button: the same drawing in a light frame."""
    def pixel(x, y):
        if x < 2 or y < 2 or x >= 33 or y >= 33:
            return (96, 151, 209, 255)
        return draw(x, y)
    return pixel


def list_lines(x, y):
    return (220, 220, 225, 255) if 7 <= x < 28 and y % 7 in (0, 1, 2) and 7 <= y < 28 else CLEAR


def grid_cells(x, y):
    return (220, 220, 225, 255) if 7 <= x < 28 and 7 <= y < 28 and x % 8 not in (7,) and y % 8 not in (7,) else CLEAR


def image_of(size):
    def pixel(x, y):
        half = size / 2
        if abs(x - 17.5) <= half and abs(y - 17.5) <= half * 0.75:
            return (220, 220, 225, 255)
        return CLEAR
    return pixel


def arrow(right):
    def pixel(x, y):
        tip = 56 if right else 8
        tail = 8 if right else 56
        body = near_segment(x, y, tail, 25, tip, 25, 5)
        head = near_segment(x, y, tip, 25, tip + (-16 if right else 16), 10, 5) or near_segment(
            x, y, tip, 25, tip + (-16 if right else 16), 40, 5)
        return (230, 230, 235, 255) if body or head else CLEAR
    return pixel


def unsynced(x, y):
    dx, dy = x - 29.5, y - 29.5
    if dx * dx + dy * dy > 28 * 28:
        return CLEAR
    mark = 26 <= x < 34 and (10 <= y < 38 or 44 <= y < 51)
    return (255, 255, 255, 255) if mark else (225, 140, 30, 255)


def combo_arrows(x, y):
    up = y < 10 and abs(x - 5) <= (y - 2) * 0.7 and y >= 2
    down = y >= 12 and abs(x - 5) <= (19 - y) * 0.7 and y <= 19
    return (220, 220, 225, 255) if up or down else CLEAR


def no_thumbnail(x, y):
    if x in (0, 63) or y in (0, 47) or near_segment(x, y, 0, 0, 63, 47, 1.5) or near_segment(x, y, 63, 0, 0, 47, 1.5):
        return (205, 60, 60, 255)
    return (44, 48, 56, 255)


def product(x, y):
    dx, dy = x - 31.5, y - 31.5
    if dx * dx + dy * dy > 30 * 30:
        return CLEAR
    return (255, 255, 255, 255) if 18 <= x < 46 and (16 <= y < 22 or 42 <= y < 48 or near_segment(x, y, 44, 20, 19, 44, 3)) else (63, 106, 182, 255)


def logo(x, y):
    # A Z mark and a bar: the maker's logo in 120 by 30.
    mark = 4 <= x < 26 and (4 <= y < 8 or 22 <= y < 26 or near_segment(x, y, 24, 7, 6, 23, 2))
    bar = 32 <= x < 116 and 12 <= y < 18
    return (235, 235, 240, 255) if mark or bar else CLEAR


for name, draw in (("list", list_lines), ("grid", grid_cells), ("imageS", image_of(10)), ("imageM", image_of(16)),
                   ("imageL", image_of(24))):
    png(name + ".png", 35, 35, draw)
    png(name + "_frame.png", 35, 35, frame(draw))
png("leftToRight.png", 64, 50, arrow(True))
png("rightToLeft.png", 64, 50, arrow(False))
png("unsynced.png", 60, 60, unsynced)
png("combobox-arrows.png", 11, 22, combo_arrows)
png("no_thumbnail.png", 64, 48, no_thumbnail)
png("Depotry.png", 64, 64, product, "Bin/bitmap/")
png("zelkorLogo.png", 120, 30, logo, "Bin/bitmap/bitmaps/")
