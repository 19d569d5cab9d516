#!/usr/bin/env python3
"""Draws the main window's pictures (window icon, logo, picture buttons, the
style sheet's frames and arrows) and the built-in test pictures into
bitmaps/ and data/. Run again after a change; the PNGs are kept in the tree
and compiled in with rcc (window.qrc)."""
import pathlib

from make_pictures import logo, write_png

HERE = pathlib.Path(__file__).resolve().parent
BITMAPS = HERE / "bitmaps" / "Bin" / "bitmaps"
DATA = HERE / "data"

# State -> (background, glyph) of the picture buttons.
STATES = {
    "off": ((55, 63, 75, 255), (200, 200, 200, 255)),
    "hover": ((80, 91, 106, 255), (240, 240, 240, 255)),
    "on": ((63, 106, 182, 255), (255, 255, 255, 255)),
}


def glyph_plus(x, y, w, h):
    return abs(x - w // 2) <= 1 and abs(y - h // 2) <= 6 or abs(y - h // 2) <= 1 and abs(x - w // 2) <= 6


def glyph_minus(x, y, w, h):
    return abs(y - h // 2) <= 1 and abs(x - w // 2) <= 6


def glyph_bars_h(x, y, w, h):
    return abs(y - h // 2) <= 1 and 6 <= x < w - 6 or abs(x - w // 2) <= 1 and h // 2 - 5 <= y <= h // 2 + 5


def glyph_bars_v(x, y, w, h):
    return abs(x - w // 2) <= 1 and 4 <= y < h - 4 or abs(y - h // 2) <= 1 and w // 2 - 5 <= x <= w // 2 + 5


def glyph_dot(x, y, w, h):
    return (x - w // 2) ** 2 + (y - h // 2) ** 2 <= 16


def glyph_ring(x, y, w, h):
    d = (x - w // 2) ** 2 + (y - h // 2) ** 2
    return 20 <= d <= 42


def glyph_square(x, y, w, h):
    return (abs(x - w // 2) == 6 and abs(y - h // 2) <= 6) or (abs(y - h // 2) == 6 and abs(x - w // 2) <= 6)


def glyph_arrow(x, y, w, h):
    return abs(x - w // 2) <= (y - h // 2 + 5) // 2 and h // 2 - 5 <= y <= h // 2 + 3


def glyph_panel(x, y, w, h):
    return 6 <= x <= 10 and 5 <= y < h - 5 or glyph_square(x, y, w, h)


BUTTONS = {
    # name: (states' spelling, glyph)
    "showBrowserButton": ("Off Hover On", glyph_panel),
    "globalSnapButton": ("Off Hover On", glyph_square),
    "globalFullScreenButton": ("Off Hover On", glyph_ring),
    "linkAnchorMovement": ("off hover on", glyph_bars_h),
    "showCursorButton": ("off hover on", glyph_arrow),
    "showEditInfoButton": ("off hover on", glyph_bars_v),
    "showFlashButton": ("off hover on", glyph_dot),
    "addPointHorizontal": ("off hover on", glyph_bars_h),
    "addPointVertical": ("off hover on", glyph_bars_v),
    "removePointHorizontal": ("off hover on", glyph_minus),
    "removePointVertical": ("off hover on", glyph_minus),
    "addPoint": ("off hover on", glyph_plus),
    "resetGridButton": ("off hover on", glyph_ring),
    "expandAllButton": ("off hover on", glyph_plus),
    "collapseAllButton": ("off hover on", glyph_minus),
    "addOutputButton": ("off hover on", glyph_plus),
}


def button(glyph, state, w=31, h=24):
    background, ink = STATES[state.lower()]

    def pixel(x, y):
        edge = x == 0 or y == 0 or x == w - 1 or y == h - 1
        if edge:
            return (31, 35, 39, 255)
        return ink if glyph(x, y, w, h) else background

    return w, h, pixel


def solid(colour, w, h, border=None):
    def pixel(x, y):
        if border and (x == 0 or y == 0 or x == w - 1 or y == h - 1):
            return border
        return colour

    return w, h, pixel


def shape(glyph, w, h, ink=(220, 220, 220, 255)):
    return w, h, lambda x, y: ink if glyph(x, y, w, h) else (0, 0, 0, 0)


def test_card(w, h):
    bars = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0), (255, 0, 255), (255, 0, 0), (0, 0, 255)]

    def pixel(x, y):
        if y < h * 2 // 3:
            return bars[x * len(bars) // w] + (255,)
        grey = 255 * x // (w - 1)
        return (grey, grey, grey, 255)

    return w, h, pixel


def test_image(w, h):
    def pixel(x, y):
        light = ((x * 16 // w) + (y * 9 // h)) % 2 == 0
        if abs(x - w // 2) < 2 or abs(y - h // 2) < 2:
            return (255, 0, 0, 255)
        return (200, 200, 200, 255) if light else (60, 60, 60, 255)

    return w, h, pixel


def numbered_output(w, h):
    def pixel(x, y):
        edge = x < 4 or y < 4 or x >= w - 4 or y >= h - 4
        diagonal = abs(x * h - y * w) < w * 2 or abs((w - 1 - x) * h - y * w) < w * 2
        return (255, 255, 255, 255) if edge or diagonal else (30, 90, 160, 255)

    return w, h, pixel


def save(path, picture):
    w, h, pixel = picture
    path.parent.mkdir(parents=True, exist_ok=True)
    write_png(path, w, h, pixel)


def main():
    for name, (states, glyph) in BUTTONS.items():
        for state in states.split():
            save(BITMAPS / f"{name}-{state}.png", button(glyph, state))
    dark = (39, 44, 51, 255)
    save(BITMAPS / "toolbutton-arrow.png", shape(glyph_arrow, 9, 10))
    save(BITMAPS / "spinbox-frame.png", solid(dark, 16, 16, (137, 146, 160, 255)))
    for name, ink in (("spinbox-button-up", (200, 200, 200, 255)), ("spinbox-button-up-pressed", (255, 255, 255, 255))):
        save(BITMAPS / f"{name}.png", shape(lambda x, y, w, h: abs(x - w // 2) <= (y - 4) // 1 and 4 <= y <= 9, 17, 15, ink))
    for name, ink in (("spinbox-button-down", (200, 200, 200, 255)), ("spinbox-button-down-pressed", (255, 255, 255, 255))):
        save(BITMAPS / f"{name}.png", shape(lambda x, y, w, h: abs(x - w // 2) <= (10 - y) and 5 <= y <= 10, 17, 15, ink))
    save(BITMAPS / "combobox-arrows.png", shape(lambda x, y, w, h: abs(x - w // 2) <= abs(y - h // 2) - 3 and abs(y - h // 2) <= 8, 11, 22))
    save(BITMAPS / "checkbox-uncheck.png", solid(dark, 16, 16, (137, 146, 160, 255)))
    save(BITMAPS / "checkbox-check.png", shape(lambda x, y, w, h: x in (0, w - 1) or y in (0, h - 1) or abs(x - y) <= 1 or abs(x + y - w + 1) <= 1, 16, 16))
    save(BITMAPS / "switch-off.png", solid((92, 102, 115, 255), 40, 18, (31, 35, 39, 255)))
    save(BITMAPS / "switch-on.png", solid((63, 106, 182, 255), 40, 18, (31, 35, 39, 255)))
    save(BITMAPS / "branch-closed.png", shape(lambda x, y, w, h: 3 <= x <= 3 + (4 - abs(y - 5)) and abs(y - 5) <= 4, 10, 11))
    save(BITMAPS / "branch-open.png", shape(lambda x, y, w, h: 3 <= y <= 3 + (4 - abs(x - 5)) and abs(x - 5) <= 4, 11, 10))
    save(BITMAPS / "slider-groove.png", solid((39, 44, 51, 255), 16, 6, (92, 102, 115, 255)))
    save(BITMAPS / "slider-cursor-off.png", solid((200, 200, 200, 255), 17, 11, (31, 35, 39, 255)))
    save(BITMAPS / "slider-cursor-on.png", solid((255, 255, 255, 255), 17, 11, (63, 106, 182, 255)))
    save(BITMAPS / "Close-icon.png", shape(lambda x, y, w, h: abs(x - y) <= 1 or abs(x + y - w + 1) <= 1, 16, 16, (230, 60, 60, 255)))
    save(BITMAPS / "zelkorLogo.png", (108, 25, logo(108, 25)))
    save(HERE / "bitmaps" / "Mirovane.png", (64, 64, logo(64, 64)))
    save(DATA / "Test Image.png", test_image(640, 360))
    save(DATA / "Test Card 16x9.png", test_card(640, 360))
    save(DATA / "Test Card 16x10.png", test_card(640, 400))
    save(DATA / "Test Card 4x3.png", test_card(640, 480))
    save(DATA / "Blank.png", solid((255, 255, 255, 255), 64, 64))
    save(DATA / "testoutput.png", numbered_output(320, 240))


if __name__ == "__main__":
    main()
