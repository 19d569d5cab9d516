#!/usr/bin/env python3
"""Draws the simple pictures of the media server's widgets (drop-down arrow,
progress wheel, toggle-button glyphs) into Products/MediaServer/Resources/bitmaps.
Run it again after changing a picture; the files are kept in the tree."""
import math
import os

from png_file import write_png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Products", "MediaServer", "Resources", "bitmaps")


def coverage(inside, x, y, samples=4):
    """Share of the pixel (x, y) that inside(px, py) covers, by supersampling."""
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def shape(width, height, inside, colour):
    def pixel(x, y):
        a = coverage(inside, x, y)
        return (colour[0], colour[1], colour[2], int(round(255 * a)))
    return width, height, pixel


def triangle_down(cx, cy, half):
    def inside(px, py):
        top, bottom = cy - half / 2, cy + half / 2
        if py < top or py > bottom:
            return False
        w = half * (bottom - py) / (bottom - top)
        return abs(px - cx) <= w
    return inside


def ring_segment(cx, cy, r0, r1, start, sweep):
    def inside(px, py):
        dx, dy = px - cx, py - cy
        r = math.hypot(dx, dy)
        if r < r0 or r > r1:
            return False
        if sweep >= 360:
            return True
        angle = (math.degrees(math.atan2(dy, dx)) - start) % 360
        return angle <= sweep
    return inside


def save(name, picture):
    write_png(os.path.join(ROOT, name), *picture)


TEXT = (166, 166, 166)
WHITE = (255, 255, 255)
DARK = (90, 90, 90)

# The drop-down arrow of XevChoice: white while the menu is open, grey otherwise.
save("choice/combo-dropdown-on.png", shape(14, 14, triangle_down(7, 7, 8), WHITE))
save("choice/combo-dropdown-off.png", shape(14, 14, triangle_down(7, 7, 8), TEXT))

# The progress wheel: a still ring and 19 frames of a turning arc.
save("wheel/0.png", shape(16, 16, ring_segment(8, 8, 4.5, 7.5, 0, 360), DARK))
for frame in range(1, 20):
    arc = ring_segment(8, 8, 4.5, 7.5, (frame - 1) * 360 / 19, 110)
    save("wheel/%d.png" % frame, shape(16, 16, arc, WHITE))


# Toggle-button glyphs: white when on, grey when off, over the button's gradient.
def square(x0, y0, x1, y1):
    return lambda px, py: x0 <= px <= x1 and y0 <= py <= y1


def circle(cx, cy, r):
    return lambda px, py: math.hypot(px - cx, py - cy) <= r


def union(*parts):
    return lambda px, py: any(p(px, py) for p in parts)


def minus(a, b):
    return lambda px, py: a(px, py) and not b(px, py)


GLYPHS = {
    "shape-plane": square(5, 8, 19, 16),
    "shape-cube": minus(square(5, 5, 19, 19), square(8, 8, 16, 16)),
    "shape-sphere": circle(12, 12, 7),
    "blnd-mix": union(circle(9, 12, 5), circle(15, 12, 5)),
    "blnd-add": union(square(11, 5, 13, 19), square(5, 11, 19, 13)),
    "blnd-subs": square(5, 11, 19, 13),
    "softedgesetup": lambda px, py: 5 <= px <= 19 and 5 <= py <= 19 and (py - 5) >= (px - 5) * 0.5,
    "prev": lambda px, py: 6 <= px <= 18 and abs(py - 12) <= (px - 6) * 0.5,
    "next": lambda px, py: 6 <= px <= 18 and abs(py - 12) <= (18 - px) * 0.5,
    "timecode-warning": union(square(11, 5, 13, 14), square(11, 17, 13, 19)),
    "masterblackout": minus(circle(12, 12, 7), circle(12, 12, 5)),
}
for name, glyph in GLYPHS.items():
    folder = "skin" if name in ("timecode-warning",) else "buttons"
    save("%s/%s-on.png" % (folder, name), shape(24, 24, glyph, WHITE))
    save("%s/%s-off.png" % (folder, name), shape(24, 24, glyph, TEXT))

# The visual preset page's previous-cell and next-cell buttons: grey
# triangles like the page's other button pictures.
save("buttons/arrow-left.png", shape(16, 16, lambda px, py: 4 <= px <= 12 and abs(py - 8) <= (px - 4) * 0.6, TEXT))
save("buttons/arrow-right.png", shape(16, 16, lambda px, py: 4 <= px <= 12 and abs(py - 8) <= (12 - px) * 0.6, TEXT))


# The media library's "no visual" picture that a layer shows for an empty
# slot: a struck-out frame on dark grey, 16:9. Shipped as JPEG (through the
# ffmpeg program, one of the build's dependencies).
def no_visual(px, py):
    frame = minus(square(200, 100, 440, 260), square(208, 108, 432, 252))(px, py)
    strike = 200 <= px <= 440 and abs((py - 100) - (px - 200) * 160 / 240) <= 5
    return frame or strike


def placeholder_pixel(x, y):
    a = coverage(no_visual, x, y, 2)
    grey = int(round(48 + (150 - 48) * a))
    return (grey, grey, grey, 255)


def save_jpeg(name, width, height, pixel):
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        png = os.path.join(folder, "picture.png")
        write_png(png, width, height, pixel)
        target = os.path.join(ROOT, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", png, "-q:v", "2", "-pix_fmt", "yuvj444p", target], check=True)


save_jpeg("miscs/no_visual_bitmap.jpg", 640, 360, placeholder_pixel)


# The screen-warp grid editor: the two checkers of the warp previews, the
# control-point sprites of the overall and output grids (ring, filled when
# selected) and the labels of a grid without correction.
def checker(light, dark, cell=8):
    return lambda x, y: light + (255,) if (x // cell + y // cell) % 2 == 0 else dark + (255,)


write_png(os.path.join(ROOT, "geocorr/gridtedxture.png"), 64, 64, checker((236, 241, 250), (178, 198, 228)))
write_png(os.path.join(ROOT, "geocorr/gridtedxture2.png"), 64, 64, checker((246, 248, 252), (198, 212, 234)))
RING = lambda px, py: 5.5 <= math.hypot(px - 10, py - 10) <= 8.5
DOT = circle(10, 10, 8.5)
for kind, colour in (("overall", (239, 113, 40)), ("output", (47, 123, 210))):
    save("geocorr/controlpoint_%s.png" % kind, shape(20, 20, RING, colour))
    save("geocorr/controlpoint_%s_sel.png" % kind, shape(20, 20, DOT, colour))

# 5 x 7 letters of the labels, one string of five bits a row.
LETTERS = {
    "N": ["10001", "11001", "10101", "10101", "10011", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    " ": ["00000"] * 7,
}


def label(width, height, text, scale):
    left = (width - len(text) * 6 * scale + scale) // 2
    top = (height - 7 * scale) // 2

    def pixel(x, y):
        if x in (0, width - 1) or y in (0, height - 1):
            return (90, 90, 90, 255)
        gx, gy = (x - left) // scale, (y - top) // scale
        if 0 <= gy < 7 and 0 <= gx < len(text) * 6 and gx % 6 < 5 and x >= left and y >= top:
            if LETTERS[text[gx // 6]][gy][gx % 6] == "1":
                return (255, 255, 255, 255)
        return (128, 128, 128, 230)
    return pixel


write_png(os.path.join(ROOT, "geocorr/nocorrection.png"), 136, 28, label(136, 28, "NO CORRECTION", 1))
write_png(os.path.join(ROOT, "geocorr/nocorrection1.png"), 136, 17, label(136, 17, "NO CORRECTION", 1))
# What a layer shows of a visual that found no memory to open in: 16:9, so
# that it fills the usual output.
write_png(os.path.join(ROOT, "OOM.png"), 320, 180, label(320, 180, "OUT OF MEMORY", 3))


# The about box's side picture: a dark band fading to the maker's orange at
# the foot, 120 x 300.
def sidebar_pixel(x, y):
    t = y / 299.0
    return (int(40 + (239 - 40) * t ** 3), int(44 + (113 - 44) * t ** 3), int(52 + (40 - 52) * t ** 3), 255)


save_jpeg("skin/zel_sidebar.jpg", 120, 300, sidebar_pixel)


# The status strip's lamps: a filled disc per state, with a darker rim.
LED_COLOURS = {
    "blue": (20, 110, 230),
    "green": (40, 200, 70),
    "off": (70, 72, 78),
    "red": (230, 40, 40),
    "orange": (255, 140, 20),
    "yellow": (250, 220, 40),
}


def led_pixel(colour):
    rim = tuple(int(c * 0.6) for c in colour)
    disc = circle(6, 6, 5.5)
    core = circle(6, 6, 4.5)

    def pixel(x, y):
        a = coverage(disc, x, y)
        c = colour if coverage(core, x, y) > 0.5 else rim
        return (c[0], c[1], c[2], int(round(255 * a)))
    return pixel


for name, colour in LED_COLOURS.items():
    write_png(os.path.join(ROOT, "buttons", "led-%s.png" % name), 12, 12, led_pixel(colour))


# The sliders: a narrow groove (top cap, body tile, bottom cap), and a caret
# with a highlighted twin; the simple slider's whole track and thumb.
GROOVE = (15, 16, 18)
RIM = (70, 72, 78)


def groove(width, height, round_top, round_bottom):
    def pixel(x, y):
        edge = x in (4, width - 5)
        inside = 4 <= x <= width - 5
        if round_top and y == 0 or round_bottom and y == height - 1:
            edge, inside = inside, inside
        if not inside:
            return (0, 0, 0, 0)
        c = RIM if edge else GROOVE
        return (c[0], c[1], c[2], 255)
    return pixel


write_png(os.path.join(ROOT, "sliders", "slider-top.png"), 12, 4, groove(12, 4, True, False))
write_png(os.path.join(ROOT, "sliders", "slider-body.png"), 12, 8, groove(12, 8, False, False))
write_png(os.path.join(ROOT, "sliders", "slider-bottom.png"), 12, 4, groove(12, 4, False, True))
write_png(os.path.join(ROOT, "sliders", "slider.png"), 12, 100, groove(12, 100, True, True))


def caret(colour):
    def pixel(x, y):
        border = x in (0, 19) or y in (0, 9)
        c = RIM if border else colour
        return (c[0], c[1], c[2], 255)
    return pixel


write_png(os.path.join(ROOT, "sliders", "slider-caret.png"), 20, 10, caret((166, 166, 166)))
write_png(os.path.join(ROOT, "sliders", "slider-caret-active.png"), 20, 10, caret((26, 143, 255)))


# The knob: a dark disc with a ring lit from the lower left up to the frame's
# angle and a pointer; frame 1 is the step 0, 22 the step 255. 30 x 30.
def knob_pixel(frame, disabled=False):
    sweep = 270.0 * frame / 21.0
    start = 135.0
    lit = ring_segment(15, 15, 11, 14, start, sweep) if frame > 0 else (lambda px, py: False)
    track = ring_segment(15, 15, 11, 14, start, 270)
    disc = circle(15, 15, 9)
    angle = math.radians(start + sweep)
    pointer = lambda px, py: abs((px - 15) * math.sin(angle) - (py - 15) * math.cos(angle)) < 1.2 and \
        0 <= (px - 15) * math.cos(angle) + (py - 15) * math.sin(angle) <= 8

    def pixel(x, y):
        if coverage(pointer, x, y) > 0.5:
            c = DARK if disabled else WHITE
        elif coverage(lit, x, y) > 0.5 and not disabled:
            c = (26, 143, 255)
        elif coverage(track, x, y) > 0.5:
            c = (47, 47, 47)
        elif coverage(disc, x, y) > 0.5:
            c = (56, 59, 66)
        else:
            return (0, 0, 0, 0)
        return (c[0], c[1], c[2], 255)
    return pixel


for frame in range(22):
    write_png(os.path.join(ROOT, "rotary_transp", "%d.png" % (frame + 1)), 30, 30, knob_pixel(frame))
write_png(os.path.join(ROOT, "rotary_transp", "0-disabled.png"), 30, 30, knob_pixel(0, True))


# The level meter: ten segments from the bottom, band b lights its share
# (band 0 none, band 5 all); green, then yellow, then red at the top. 10 x 60.
def meter_pixel(band, disabled=False):
    lit_segments = {0: 0, 1: 2, 2: 4, 3: 6, 4: 8, 5: 10}[band]

    def pixel(x, y):
        segment = 9 - y // 6
        if y % 6 == 5 or x in (0, 9):
            return (0, 0, 0, 0)
        if disabled:
            c = (40, 40, 40)
        elif segment < lit_segments:
            c = (40, 200, 70) if segment < 6 else ((250, 220, 40) if segment < 8 else (230, 40, 40))
        else:
            c = (47, 47, 47)
        return (c[0], c[1], c[2], 255)
    return pixel


for band in range(6):
    write_png(os.path.join(ROOT, "vumeter", "%d.png" % (band + 1)), 10, 60, meter_pixel(band))
write_png(os.path.join(ROOT, "vumeter", "0-disabled.png"), 10, 60, meter_pixel(0, True))

# The tabs of the cue properties panel, 61 x 16: the chosen tab lighter with
# white letters, the others dark with grey ones.
LETTERS.update({
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
})


def tab(width, height, text, fill, ink):
    left = (width - len(text) * 6 + 1) // 2
    top = (height - 7) // 2

    def pixel(x, y):
        if y == 0 or x in (0, width - 1):
            return (90, 90, 90, 255)
        gx, gy = x - left, y - top
        if 0 <= gy < 7 and 0 <= gx < len(text) * 6 and gx % 6 < 5:
            if LETTERS[text[gx // 6]][gy][gx % 6] == "1":
                return ink + (255,)
        return fill + (255,)
    return width, height, pixel


for name in ("base", "time", "fade", "cues"):
    save("skin/tab_%s-on.png" % name, tab(61, 16, name.upper(), (56, 59, 66), WHITE))
    save("skin/tab_%s-off.png" % name, tab(61, 16, name.upper(), (25, 27, 31), TEXT))


# The cue control bar's glyphs, 24 x 24 like the others: previous, play,
# pause, next, names or times, add and remove.
CUE_GLYPHS = {
    "loop-ofbwd": union(square(6, 6, 8, 18), lambda px, py: 8 <= px <= 18 and abs(py - 12) <= (px - 8) * 0.6),
    "loop-ofwd": lambda px, py: 7 <= px <= 18 and abs(py - 12) <= (18 - px) * 0.6,
    "pause": union(square(7, 6, 10, 18), square(14, 6, 17, 18)),
    "loop-offwd": union(square(16, 6, 18, 18), lambda px, py: 6 <= px <= 16 and abs(py - 12) <= (16 - px) * 0.6),
    "toggle-name-time": union(square(5, 7, 19, 9), square(5, 11, 15, 13), square(5, 15, 17, 17)),
    "add": union(square(11, 5, 13, 19), square(5, 11, 19, 13)),
    "remove": square(5, 11, 19, 13),
}
for name, glyph in CUE_GLYPHS.items():
    save("buttons/%s-on.png" % name, shape(24, 24, glyph, WHITE))
    save("buttons/%s-off.png" % name, shape(24, 24, glyph, TEXT))


# The layer filter's pictures, 16 x 16: three bars, the chosen priority's
# bar lit (all three for all layers).
def priority(lit):
    def pixel(x, y):
        for bar, (y0, y1) in enumerate(((2, 4), (7, 9), (12, 14))):
            if y0 <= y <= y1 and 2 <= x <= 13:
                return (26, 143, 255, 255) if bar in lit else (90, 90, 90, 255)
        return (0, 0, 0, 0)
    return 16, 16, pixel


for name, lit in (("all", (0, 1, 2)), ("frg", (0,)), ("mid", (1,)), ("bkg", (2,))):
    save("buttons/priority-%s-small.png" % name, priority(lit))


# The cue player viewer: the tile pictures of a cell without a visual
# (80 x 60: the struck-out frame, or plain dark for an empty slot), the
# reference icons and the sync-mode icons (grey, and dark for a selected,
# light tile).
save_jpeg("miscs/no_visual.jpg", 80, 60, lambda x, y: placeholder_pixel(x * 8, y * 6))
save_jpeg("miscs/empty.jpg", 80, 60, lambda x, y: (48, 48, 48, 255))
# The same two in the media library's slot cells: slot 0 (no visual) and a
# slot without a visual or whose thumbnail could not be made.
save("skin/no-visual.png", (80, 60, lambda x, y: placeholder_pixel(x * 8, y * 6)))
save("skin/empty-file-slot.png", (80, 60, lambda x, y: (48, 48, 48, 255)))
LINK = union(minus(circle(5, 8, 3.5), circle(5, 8, 1.8)), minus(circle(11, 8, 3.5), circle(11, 8, 1.8)))
save("buttons/link-small.png", shape(16, 16, LINK, (26, 143, 255)))
save("buttons/link-broken-small.png",
     shape(16, 16, minus(LINK, lambda px, py: 7 <= px <= 9), (220, 60, 40)))
SYNC_GLYPHS = {
    "halt": square(3, 3, 12, 12),
    "follow": lambda px, py: 3 <= px <= 13 and abs(py - 8) <= (13 - px) * 0.5,
    "delay": minus(circle(8, 8, 6), union(circle(8, 8, 4.5), square(7.5, 4, 8.5, 8), square(8, 7.5, 11, 8.5))),
    "timecode": union(square(2, 4, 13, 5), square(2, 11, 13, 12), square(4, 4, 5, 12), square(10, 4, 11, 12)),
    "crossfade": union(lambda px, py: abs((py - 8) - (px - 8)) <= 1 and 2 <= px <= 14,
                       lambda px, py: abs((py - 8) + (px - 8)) <= 1 and 2 <= px <= 14),
}
for name, glyph in SYNC_GLYPHS.items():
    save("miscs/%s.png" % name, shape(16, 16, glyph, TEXT))
    save("miscs/%sHighlight.png" % name, shape(16, 16, glyph, (20, 20, 20)))


# The layer parameter panel's buttons: blend modes, rotation mode, mask
# types and loop modes.
def right_arrow(x0, x1):
    return lambda px, py: x0 <= px <= x1 and abs(py - 12) <= (x1 - px) * 0.6


def left_arrow(x0, x1):
    return lambda px, py: x0 <= px <= x1 and abs(py - 12) <= (px - x0) * 0.6


def half_disc(right):
    return lambda px, py: math.hypot(px - 12, py - 12) <= 7 and ((px >= 12) == right)


PANEL_GLYPHS = {
    "blnd-mult": union(lambda px, py: abs((px - 12) - (py - 12)) <= 1.2 and 6 <= px <= 18,
                       lambda px, py: abs((px - 12) + (py - 12)) <= 1.2 and 6 <= px <= 18),
    "blnd-max": lambda px, py: 5 <= py <= 18 and abs(px - 12) <= (py - 5) * 0.55 and py >= 5,
    "blnd-min": lambda px, py: 6 <= py <= 19 and abs(px - 12) <= (19 - py) * 0.55,
    "rotation-mode": minus(circle(12, 12, 7), union(circle(12, 12, 4.5), square(12, 4, 20, 12))),
    "msk-none": minus(square(5, 5, 19, 19), square(7, 7, 17, 17)),
    "msk-lum-br": union(minus(square(5, 5, 19, 19), square(7, 7, 17, 17)), half_disc(True)),
    "msk-lum-bp": union(minus(square(5, 5, 19, 19), square(7, 7, 17, 17)), half_disc(False)),
    "msk-chro-br": union(minus(circle(12, 12, 7), circle(12, 12, 5)), half_disc(True)),
    "msk-chro-bp": union(minus(circle(12, 12, 7), circle(12, 12, 5)), half_disc(False)),
    "loop-lfwd": union(right_arrow(9, 19), square(5, 6, 7, 18)),
    "loop-lbwd": union(left_arrow(5, 15), square(17, 6, 19, 18)),
    "loop-obwd": left_arrow(6, 17),
    "loop-inf": union(square(5, 6, 7, 18), right_arrow(9, 17)),
    "loop-outf": union(square(17, 6, 19, 18), left_arrow(7, 15)),
    "loop-ping": union(right_arrow(12, 20), left_arrow(4, 12)),
    "loop-tc": union(minus(circle(12, 12, 7), circle(12, 12, 5)), square(11, 7, 13, 12), square(12, 11, 16, 13)),
}
for name, glyph in PANEL_GLYPHS.items():
    save("buttons/%s-on.png" % name, shape(24, 24, glyph, WHITE))
    save("buttons/%s-off.png" % name, shape(24, 24, glyph, TEXT))

save_jpeg("miscs/no_effect.jpg", 48, 36, lambda x, y: (48, 48, 48, 255))

# The masking control's handles: triangles pointing at the strip.
save("maskingcontrol/top_left_cursor.png", shape(9, 8, lambda px, py: abs(px - 4.5) <= (8 - py) * 0.55, WHITE))
save("maskingcontrol/top_right_cursor.png", shape(9, 8, lambda px, py: abs(px - 4.5) <= (8 - py) * 0.55, WHITE))
save("maskingcontrol/bottom_left_cursor.png", shape(9, 8, lambda px, py: abs(px - 4.5) <= py * 0.55, TEXT))
save("maskingcontrol/bottom_right_cursor.png", shape(9, 8, lambda px, py: abs(px - 4.5) <= py * 0.55, TEXT))

# The position control: three outputs each way, the output's third marked.
def position_background(x, y):
    centre = 50 <= x < 100 and 50 <= y < 100
    grey = 70 if centre else 40
    return (grey, grey, grey + 4, 255)


write_png(os.path.join(ROOT, "positionsizecontrol/background.png"), 150, 150, position_background)
save("positionsizecontrol/sizer.png", shape(8, 8, lambda px, py: px + py >= 8, (26, 143, 255)))
save("positionsizecontrol/grid.png",
     shape(150, 150, lambda px, py: int(px) in (50, 99) or int(py) in (50, 99), (110, 110, 110)))

# The cropping canvas: three by three cells, the centre one the output.
def cropping_canvas(x, y):
    line = x % 50 == 0 or y % 50 == 0
    centre = 50 <= x < 100 and 50 <= y < 100
    grey = 90 if line else (64 if centre else 36)
    return (grey, grey, grey, 255)


write_png(os.path.join(ROOT, "skin/cropping_canvas.png"), 150, 150, cropping_canvas)

# The playback bar's markers: begin and end below the bar, start above it.
save("playbackcontrol/begin_frame.png", shape(10, 8, lambda px, py: abs(px - 5) <= py * 0.6, WHITE))
save("playbackcontrol/end_frame.png", shape(10, 8, lambda px, py: abs(px - 5) <= py * 0.6, (26, 143, 255)))
save("playbackcontrol/start_frame.png", shape(10, 8, lambda px, py: abs(px - 5) <= (8 - py) * 0.6, (255, 200, 0)))
write_png(os.path.join(ROOT, "playbackcontrol/background.png"), 4, 4, lambda x, y: (56, 59, 66, 255))


# The fixture edition's logos: the maker's name at the top left, the
# program's at the top right, white letters on the window's background.
LETTERS.update({
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
})


def logo(width, height, text, scale):
    lettering = label(width, height, text, scale)

    def pixel(x, y):
        value = lettering(x, y)
        return value if value == (255, 255, 255, 255) and 0 < x < width - 1 and 0 < y < height - 1 else (25, 27, 31, 255)
    return pixel


write_png(os.path.join(ROOT, "skin/zel_toplogo.png"), 160, 24, logo(160, 24, "ZELKOR", 2))
write_png(os.path.join(ROOT, "skin/zel_logo_ultor.png"), 200, 24, logo(200, 24, "PRAVION", 2))


# The simple-mode cells: the title picture with the cell number (white on
# transparent, 2 x 2 pixels a dot) and the priority pictures of the header.
DIGITS = {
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
}


def cell_number(number):
    text = str(number)

    def pixel(x, y):
        gx, gy = (x - 2) // 2, (y - 3) // 2
        if x >= 2 and y >= 3 and 0 <= gy < 7 and 0 <= gx < len(text) * 6 and gx % 6 < 5:
            if DIGITS[text[gx // 6]][gy][gx % 6] == "1":
                return (255, 255, 255, 255)
        return (0, 0, 0, 0)
    return 40, 20, pixel


os.makedirs(os.path.join(ROOT, "skin", "cell_ids"), exist_ok=True)
for number in range(1, 129):
    save("skin/cell_ids/cell_id_%d.png" % number, cell_number(number))


def priority_header(lit):
    def pixel(x, y):
        for bar, (y0, y1) in enumerate(((3, 5), (8, 10), (13, 15))):
            if y0 <= y <= y1 and 3 <= x <= 16:
                return (26, 143, 255, 255) if bar == lit else (90, 90, 90, 255)
        return (0, 0, 0, 0)
    return 20, 19, pixel


for name, lit in (("frg", 0), ("mid", 1), ("bkg", 2)):
    save("buttons/priority-%s-off.png" % name, priority_header(lit))


# The library dialog's folder icons, 34 x 34 (the size a 40-pixel row draws
# them at): a manila folder with its tab, marked with what the folder holds.
# The reserved folders, which hold nothing, are grey.
FOLDER = (232, 176, 64)
FOLDER_RESERVED = (176, 176, 176)
MARK = (60, 52, 40)
FOLDER_TAB = square(2, 5, 14, 10)
FOLDER_BODY = square(2, 9, 32, 30)


def folder_icon(mark, body=FOLDER):
    rim = tuple(int(c * 0.7) for c in body)
    inner = square(3, 10, 31, 29)

    def pixel(x, y):
        if coverage(mark, x, y) > 0.5:
            return MARK + (255,)
        a = coverage(union(FOLDER_TAB, FOLDER_BODY), x, y)
        if a == 0:
            return (0, 0, 0, 0)
        c = body if coverage(inner, x, y) > 0.5 else rim
        return (c[0], c[1], c[2], int(round(255 * a)))
    return 34, 34, pixel


NOTHING = lambda px, py: False
FOLDER_MARKS = {
    "file-folder-default": NOTHING,
    "reserved-folder": NOTHING,
    # A camera: its body and lens.
    "camera-folder": union(minus(square(9, 14, 25, 26), circle(17, 20, 3.5)), square(20, 12, 24, 14)),
    # An arrow coming in from the left.
    "input-folder": union(square(7, 18, 17, 22), lambda px, py: 17 <= px <= 26 and abs(py - 20) <= (26 - px) * 0.8),
    # A wave.
    "generator-folder": lambda px, py: 7 <= px <= 27 and abs(py - (20 - 5 * math.sin((px - 7) * math.pi / 10))) <= 1.5,
    # A disc half dark, half open.
    "mask-folder": union(minus(circle(17, 20, 7), circle(17, 20, 5.5)), lambda px, py: circle(17, 20, 7)(px, py) and px <= 17),
    # Three lines of text.
    "text-folder": union(square(8, 13, 26, 15), square(8, 18, 22, 20), square(8, 23, 24, 25)),
    # Level bars of a sound.
    "audioreactiveflash-folder": union(square(8, 20, 10, 26), square(12, 14, 14, 26), square(16, 17, 18, 26),
                                       square(20, 12, 22, 26), square(24, 18, 26, 26)),
}
for name, mark in FOLDER_MARKS.items():
    save("skin/%s.png" % name, folder_icon(mark, FOLDER_RESERVED if name == "reserved-folder" else FOLDER))
