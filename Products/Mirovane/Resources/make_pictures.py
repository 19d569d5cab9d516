#!/usr/bin/env python3
"""Draws the editor's own pictures (handle atlas, black, crop mode, logos)
into data/. Run again after a change; the PNGs are kept in the tree and
compiled in with rcc."""
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent / "data"


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    path.write_bytes(data)


# The handle images, at the atlas coordinates the engine uses: (u0, v0, u1,
# v1) in texture space, and the fill and border of each.
ATLAS = 256
HANDLES = [
    ((0.0, 0.0, 0.125, 0.25), (255, 255, 255, 255), (40, 40, 40, 255)),        # small handle
    ((0.125, 0.25, 0.25, 0.5), (58, 194, 255, 255), (20, 60, 120, 255)),       # small handle, selected
    ((0.125, 0.0, 0.25, 0.25), (230, 230, 230, 255), (40, 40, 40, 255)),       # edge midpoint box
    ((0.125, 0.5, 0.25, 0.75), (58, 194, 255, 255), (20, 60, 120, 255)),       # edge midpoint, selected
    ((0.0, 0.75, 0.125, 1.0), (255, 200, 40, 255), (90, 60, 0, 255)),          # rotation handle
    ((0.0, 0.25, 0.125, 0.5), (255, 140, 20, 255), (90, 40, 0, 255)),          # rotation handle, selected
    ((0.25, 0.0, 0.5, 0.5), (255, 255, 255, 220), (40, 40, 40, 255)),          # rectangle handle
    ((0.5, 0.0, 0.75, 0.5), (58, 194, 255, 230), (20, 60, 120, 255)),          # rectangle handle, selected
    ((0.75, 0.0, 0.875, 0.25), (255, 255, 255, 110), (120, 120, 120, 160)),    # ghost control point
]


def atlas(x, y):
    for (u0, v0, u1, v1), fill, border in HANDLES:
        x0, x1 = int(u0 * ATLAS), int(u1 * ATLAS)
        y0, y1 = int(v0 * ATLAS), int(v1 * ATLAS)
        if x0 <= x < x1 and y0 <= y < y1:
            inner = x0 + 2 <= x < x1 - 2 and y0 + 2 <= y < y1 - 2
            return fill if inner else border
    return (0, 0, 0, 0)


def crop_mode(x, y):
    light = ((x // 8) + (y // 8)) % 2 == 0
    return (70, 70, 70, 255) if light else (40, 40, 40, 255)


def logo(width, height):
    stroke = max(height // 8, 2)

    def pixel(x, y):
        # A white Z over a thin frame, on transparent.
        top = y < stroke
        bottom = y >= height - stroke
        diagonal = abs((width - 1 - x) * height / width - y) < stroke
        frame = x < 2 or x >= width - 2 or y < 2 or y >= height - 2
        return (255, 255, 255, 255) if top or bottom or diagonal or frame else (0, 0, 0, 0)

    return pixel


def main():
    HERE.mkdir(exist_ok=True)
    write_png(HERE / "guibuttons1.png", ATLAS, ATLAS, atlas)
    write_png(HERE / "black.png", 4, 4, lambda x, y: (0, 0, 0, 255))
    write_png(HERE / "cropmodenothing.png", 64, 64, crop_mode)
    write_png(HERE / "zelkor-small.png", 160, 48, logo(160, 48))
    write_png(HERE / "zelkor-big.png", 320, 96, logo(320, 96))


if __name__ == "__main__":
    main()
