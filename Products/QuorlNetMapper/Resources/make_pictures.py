#!/usr/bin/env python3
"""Draws the LED editor's window icon and its action icons into
bitmaps/Bin/bitmaps/ (and the window icon into bitmaps/). Run again after a
change; the PNGs are kept in the tree and compiled in with rcc
(QuorlNetMapper.qrc)."""
import math
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
ICONS = HERE / "bitmaps" / "Bin" / "bitmaps"
SIZE = 24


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


INK = (40, 52, 70, 255)
ACCENT = (44, 130, 220, 255)
CLEAR = (0, 0, 0, 0)


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def frame(x0, y0, x1, y1):
    return lambda x, y: box(x0, y0, x1, y1)(x, y) and not box(x0 + 1, y0 + 1, x1 - 1, y1 - 1)(x, y)


def ring(cx, cy, r, width=1.5):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def any_of(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def arrow_right(y0):
    return any_of(box(5, y0 - 1, 17, y0 + 1), lambda x, y: 14 <= x <= 19 and abs(y - y0) <= 19 - x)


def arrow_left(y0):
    return any_of(box(6, y0 - 1, 18, y0 + 1), lambda x, y: 4 <= x <= 9 and abs(y - y0) <= x - 4)


# Name -> (ink shape, accent shape).
GLYPHS = {
    "icon_filenew.png": (frame(5, 2, 18, 21), box(12, 2, 18, 7)),
    "icon_fileopen.png": (frame(2, 7, 21, 20), box(2, 4, 9, 7)),
    "icon_filesave.png": (frame(3, 3, 20, 20), box(7, 3, 16, 9)),
    "icon_filesaveas.png": (frame(3, 3, 20, 20), any_of(box(7, 3, 16, 9), box(13, 14, 22, 16))),
    "upload.png": (box(4, 18, 19, 20), lambda x, y: 9 <= x <= 14 and 8 <= y <= 16 or 3 <= y <= 8 and abs(x - 11.5) <= y - 2),
    "icon_delete.png": (frame(6, 6, 17, 21), any_of(box(4, 3, 19, 4), box(9, 9, 10, 18), box(13, 9, 14, 18))),
    "icon_alignleft.png": (box(3, 2, 4, 21), any_of(box(6, 5, 18, 9), box(6, 13, 13, 17))),
    "icon_aligncenter.png": (box(11, 2, 12, 21), any_of(box(5, 5, 18, 9), box(8, 13, 15, 17))),
    "icon_alignright.png": (box(19, 2, 20, 21), any_of(box(5, 5, 17, 9), box(10, 13, 17, 17))),
    "icon_aligntop.png": (box(2, 3, 21, 4), any_of(box(5, 6, 9, 18), box(13, 6, 17, 13))),
    "icon_aligncmiddle.png": (box(2, 11, 21, 12), any_of(box(5, 5, 9, 18), box(13, 8, 17, 15))),
    "icon_alignbottom.png": (box(2, 19, 21, 20), any_of(box(5, 5, 9, 17), box(13, 10, 17, 17))),
    "icon_aligndistrhorz.png": (any_of(box(2, 2, 3, 21), box(20, 2, 21, 21)), any_of(box(6, 7, 9, 16), box(14, 7, 17, 16))),
    "icon_aligndistrvert.png": (any_of(box(2, 2, 21, 3), box(2, 20, 21, 21)), any_of(box(7, 6, 16, 9), box(7, 14, 16, 17))),
    "icon_rotateright90.png": (lambda x, y: ring(11, 12, 7)(x, y) and not (x > 11 and y < 12), arrow_right(5)),
    "icon_rotateleft90.png": (lambda x, y: ring(12, 12, 7)(x, y) and not (x < 12 and y < 12), arrow_left(5)),
    "icon_redo.png": (lambda x, y: ring(10, 13, 6)(x, y) and y >= 10, arrow_right(10)),
    "icon_undo.png": (lambda x, y: ring(13, 13, 6)(x, y) and y >= 10, arrow_left(10)),
    "icon_cropcanvas.png": (any_of(box(5, 2, 6, 17), box(5, 16, 21, 17)), any_of(box(2, 5, 17, 6), box(16, 5, 17, 21))),
    "icon_canvassize.png": (frame(2, 4, 21, 19), any_of(box(6, 11, 17, 12), box(6, 8, 7, 15), box(16, 8, 17, 15))),
    "icon_grid.png": (lambda x, y: 2 <= x <= 21 and 2 <= y <= 21 and (x % 5 == 2 or y % 5 == 2), lambda x, y: False),
    "icon_zoomin.png": (any_of(ring(10, 10, 6), lambda x, y: abs(x - y) <= 1 and 14 <= x <= 20),
                        any_of(box(7, 9, 13, 11), box(9, 7, 11, 13))),
    "icon_zoomout.png": (any_of(ring(10, 10, 6), lambda x, y: abs(x - y) <= 1 and 14 <= x <= 20), box(7, 9, 13, 11)),
    "icon_templmappingmode.png": (lambda x, y: 2 <= x <= 21 and 4 <= y <= 19 and (x % 6 == 2 or y % 5 == 4), box(9, 10, 13, 13)),
    "icon_use_center_as_position.png": (frame(3, 3, 20, 20), disc(11.5, 11.5, 3)),
    "icon_sourcenone.png": (ring(11.5, 11.5, 8), lambda x, y: abs(x - (23 - y)) <= 1 and 5 <= x <= 18),
    "icon_sourcetest.png": (frame(2, 4, 21, 19), lambda x, y: 3 <= y <= 18 and 3 <= x <= 20 and (x // 4) % 2 == 0),
    "icon_sourcescreengrabber.png": (any_of(frame(2, 3, 21, 16), box(8, 19, 15, 20)), box(5, 6, 12, 12)),
    "icon_pravion.png": (disc(11.5, 11.5, 9), lambda x, y: 9 <= x <= 15 and abs(y - 11.5) <= (15 - x) * 0.8),
    "icon_orvelle.png": (ring(11.5, 11.5, 8, 2.5), disc(11.5, 11.5, 3)),
    "icon_selectionmode_none.png": (frame(4, 4, 19, 19), lambda x, y: False),
    "icon_selectionmode.png": (frame(4, 4, 19, 19), box(7, 7, 16, 16)),
    "warning.png": (lambda x, y: 2 <= y <= 21 and abs(x - 11.5) <= (y - 2) * 0.55,
                    any_of(box(11, 8, 12, 15), box(11, 17, 12, 18))),
    "icon_selectionmode_flash.png": (frame(4, 4, 19, 19), lambda x, y: box(7, 7, 16, 16)(x, y) and (x + y) % 4 < 2),
}


def icon(ink, accent):
    def pixel(x, y):
        if accent(x, y):
            return ACCENT
        if ink(x, y):
            return INK
        return CLEAR
    return pixel


def window_icon(x, y):
    # A strip of LEDs on a dark tile.
    if not box(4, 4, 59, 59)(x, y):
        return CLEAR
    for i in range(5):
        if disc(12 + i * 10, 32, 3.5)(x, y):
            return (255, 90 + i * 30, 40 + i * 40, 255)
    return (30, 38, 52, 255)


def main():
    ICONS.mkdir(parents=True, exist_ok=True)
    for name, (ink, accent) in GLYPHS.items():
        write_png(ICONS / name, SIZE, SIZE, icon(ink, accent))
    write_png(HERE / "bitmaps" / "QuorlNetMapper.png", 64, 64, window_icon)


if __name__ == "__main__":
    main()
