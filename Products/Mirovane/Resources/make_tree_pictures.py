#!/usr/bin/env python3
"""Draws the output tree's row icons (16 x 16) into bitmaps/Bin/bitmaps/.
Run again after a change; the PNGs are kept in the tree and compiled in with
rcc (tree.qrc)."""
import pathlib

from make_pictures import write_png

HERE = pathlib.Path(__file__).resolve().parent / "bitmaps" / "Bin" / "bitmaps"
ON = (255, 255, 255, 255)
OFF = (120, 124, 132, 255)
CLEAR = (0, 0, 0, 0)


def eye(colour):
    def pixel(x, y):
        dx, dy = (x - 7.5) / 7.0, (y - 7.5) / 4.0
        ring = 0.7 <= dx * dx + dy * dy <= 1.0
        pupil = (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 4.5
        return colour if ring or pupil else CLEAR
    return pixel


def lock(colour):
    def pixel(x, y):
        body = 3 <= x <= 12 and 7 <= y <= 14
        shackle = 2 <= y <= 7 and (x in (5, 10) or (y == 2 and 5 <= x <= 10))
        return colour if body or shackle else CLEAR
    return pixel


def cross(colour):
    def pixel(x, y):
        return colour if 3 <= x <= 12 and (abs(x - y) <= 1 or abs(x - (15 - y)) <= 1) else CLEAR
    return pixel


def eject(colour):
    def pixel(x, y):
        triangle = 3 <= y <= 9 and abs(x - 7.5) <= (y - 3) + 0.5
        bar = 11 <= y <= 13 and 2 <= x <= 13
        return colour if triangle or bar else CLEAR
    return pixel


def add_rectangle(x, y):
    frame = (x in (2, 13) and 4 <= y <= 11) or (y in (4, 11) and 2 <= x <= 13)
    return ON if frame else CLEAR


def add_triangle(x, y):
    edge = 3 <= y <= 12 and (abs(abs(x - 7.5) - (y - 3) * 0.6) <= 0.6 or y == 12 and 2 <= x <= 13)
    return ON if edge else CLEAR


def power(colour):
    def pixel(x, y):
        r = ((x - 7.5) ** 2 + (y - 8.5) ** 2) ** 0.5
        ring = 4.5 <= r <= 6.0 and not (y < 6 and abs(x - 7.5) < 2.5)
        stem = 2 <= y <= 8 and 7 <= x <= 8
        return colour if ring or stem else CLEAR
    return pixel


def main():
    HERE.mkdir(parents=True, exist_ok=True)
    pictures = {
        "surfaceVisible-on.png": eye(ON), "surfaceVisible-off.png": eye(OFF),
        "surfaceLock-on.png": lock(ON), "surfaceLock-off.png": lock(OFF),
        "Close-iconOff.png": cross(OFF),
        "Eject-icon.png": eject(ON), "Eject-iconOff.png": eject(OFF),
        "addRectangleButton.png": add_rectangle, "addTriangleButton.png": add_triangle,
        "activateGroupButton-on.png": power((0, 200, 120, 255)), "activateGroupButton-off.png": power(OFF),
    }
    for name, pixel in pictures.items():
        write_png(HERE / name, 16, 16, pixel)


if __name__ == "__main__":
    main()
