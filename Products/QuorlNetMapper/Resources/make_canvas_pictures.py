#!/usr/bin/env python3
"""Draws the canvas's pictures into bitmaps/Bin/bitmaps/: the status
indicator's three lamps (32 x 32) and the view's previous and next test
picture buttons (20 x 20). Run again after a change; the PNGs are kept in
the tree and compiled in with rcc (QuorlNetMapperCanvas.qrc)."""
import math

from make_pictures import CLEAR, ICONS, INK, write_png


def lamp(colour):
    def pixel(x, y):
        d = math.hypot(x - 15.5, y - 15.5)
        if d <= 11:
            # A little light at the top left.
            shine = max(0.0, 1.0 - math.hypot(x - 11, y - 11) / 9) * 0.5
            return tuple(int(c + (255 - c) * shine) for c in colour) + (255,)
        if d <= 13:
            return (60, 60, 60, 255)
        return CLEAR
    return pixel


def triangle(pointing_right):
    def pixel(x, y):
        u = x if pointing_right else 19 - x
        return INK if 6 <= u <= 13 and abs(y - 9.5) <= (u - 6) * (-0.55) + 4.5 else CLEAR
    return pixel


def main():
    ICONS.mkdir(parents=True, exist_ok=True)
    for name, colour in (("grayled", (150, 150, 150)), ("redled", (220, 30, 30)), ("greenled", (40, 200, 60))):
        write_png(ICONS / f"icon_{name}.png", 32, 32, lamp(colour))
    write_png(ICONS / "icon_imagenext.png", 20, 20, triangle(True))
    write_png(ICONS / "icon_imageprev.png", 20, 20, triangle(False))


if __name__ == "__main__":
    main()
