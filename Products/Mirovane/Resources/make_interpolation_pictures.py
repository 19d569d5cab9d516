#!/usr/bin/env python3
"""Draws the segment interpolation editor's three zone pictures (linear,
curved, mixed) into bitmaps/. Run again after a change; the PNGs are kept in
the tree and compiled in with rcc (interpolation.qrc)."""
import math
import pathlib

from make_pictures import write_png

HERE = pathlib.Path(__file__).resolve().parent / "bitmaps"
SIZE = 24


def disc(fill, glyph):
    centre = (SIZE - 1) / 2.0

    def pixel(x, y):
        d = math.hypot(x - centre, y - centre)
        if d > 11.5:
            return (0, 0, 0, 0)
        if d > 10.0:
            return (20, 20, 20, 255)
        if glyph(x, y):
            return (255, 255, 255, 255)
        return fill

    return pixel


def straight(x, y):
    # A diagonal stroke from lower left to upper right.
    return 6 <= x <= 17 and abs((SIZE - 1 - x) - y) <= 1


def curved(x, y):
    # One period of a wave.
    if not 5 <= x <= 18:
        return False
    wave = 11.5 - 5.0 * math.sin((x - 5) / 13.0 * 2.0 * math.pi)
    return abs(y - wave) <= 1.2


def mixed(x, y):
    return straight(x, y) if x < 12 else curved(x, y)


def main():
    HERE.mkdir(exist_ok=True)
    write_png(HERE / "GridInterpolationIcon1.png", SIZE, SIZE, disc((88, 96, 108, 255), straight))
    write_png(HERE / "GridInterpolationIcon2.png", SIZE, SIZE, disc((63, 106, 182, 255), curved))
    write_png(HERE / "GridInterpolationIcon3.png", SIZE, SIZE, disc((214, 132, 30, 255), mixed))


if __name__ == "__main__":
    main()
