#!/usr/bin/env python3
"""Draws the pictures that the shipped generators draw with and the thumbnail
of every shipped generator into Products/MediaServer/Resources/GENFiles, as
make-ui-bitmaps.py draws the widget pictures. Run it again after changing a
picture; the files are kept in the tree."""
import math
import os
import subprocess
import tempfile

from png_file import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "Products", "MediaServer", "Resources", "GENFiles")


def save_jpeg(name, width, height, pixel):
    with tempfile.TemporaryDirectory() as folder:
        png = os.path.join(folder, "picture.png")
        write_png(png, width, height, pixel)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", png, "-q:v", "2", "-pix_fmt", "yuvj444p",
                        os.path.join(ROOT, name)], check=True)


def clamp(v):
    return max(0, min(255, int(round(v))))


# The pictures: a soft round spot (white centre, transparent rim), a warm
# plate whose whole middle is one colour, and a cool checker.
def spot(x, y, side=64):
    d = math.hypot(x + 0.5 - side / 2, y + 0.5 - side / 2) / (side / 2)
    a = clamp(255 * max(0.0, 1.0 - d) ** 0.7)
    return (255, 255, 255, a)


def plate(x, y, side=64):
    d = max(abs(x + 0.5 - side / 2), abs(y + 0.5 - side / 2)) / (side / 2)
    if d < 0.6:
        return (240, 140, 30, 255)
    return (clamp(240 - 120 * (d - 0.6) / 0.4), clamp(140 - 100 * (d - 0.6) / 0.4), 30, 255)


def checker(x, y, cell=8):
    return (40, 110, 230, 255) if (x // cell + y // cell) % 2 == 0 else (20, 30, 80, 255)


write_png(os.path.join(ROOT, "Pictures", "spot.png"), 64, 64, spot)
write_png(os.path.join(ROOT, "Pictures", "plate.png"), 64, 64, plate)
write_png(os.path.join(ROOT, "Pictures", "checker.png"), 64, 64, checker)

W, H = 160, 120


def background(x, y):
    return (12, 12, 18)


def thumbnail(name, draw):
    def pixel(x, y):
        colour = draw(x, y)
        return (colour if colour is not None else background(x, y)) + (255,)
    save_jpeg(name + ".jpg", W, H, pixel)


def planes(x, y):
    for cx, cy, s in ((50, 55, 30), (110, 65, 22)):
        if abs(x - cx) + abs(y - cy) * 0.6 < s:
            return plate(int((x - cx + s) * 32 / s) % 64, int((y - cy + s) * 32 / s) % 64)[:3]
    return None


def audio(x, y):
    wave = H / 2 + 30 * math.sin(x / 11.0) * math.cos(x / 37.0)
    if abs(y - wave) < 3:
        return (90, 230, 140)
    if x % 10 < 5 and abs(y - (H - 20 - 40 * abs(math.sin(x / 23.0)))) < 2:
        return (240, 240, 240)
    return None


def grid(x, y):
    u = x + 6 * math.sin(y / 9.0)
    v = y + 6 * math.cos(x / 13.0)
    return checker(int(u) // 2, int(v) // 2)[:3]


def sphere(x, y):
    d = math.hypot(x - W / 2, y - H / 2)
    if d < 45 and (int(x * 7 + y * 3) % 17) < 6:
        return (200, 120, 240)
    return None


def particles(x, y):
    for i in range(9):
        cx = W / 2 + 50 * math.cos(i * 2.1)
        cy = H / 2 + 35 * math.sin(i * 1.7)
        if math.hypot(x - cx, y - cy) < 9:
            return (255, 255, 255)
    return None


def strobe(x, y):
    return (250, 250, 250) if x < W / 2 else None


def spectrum(x, y):
    column = x // 16
    height = 20 + 70 * abs(math.sin(column * 1.3))
    if x % 16 < 12 and H - 10 - y < height and y < H - 10:
        return (40, clamp(110 + column * 12), 230)
    return None


def inverted(x, y):
    colour = planes(x, y)
    if colour is None:
        return (243, 243, 237)
    return tuple(255 - c for c in colour)


# An input: a screen showing the plate it falls back to, one dot per input number.
def syphon_input(number):
    def draw(x, y):
        if 30 <= x < 130 and 18 <= y < 88:
            if x < 33 or x >= 127 or y < 21 or y >= 85:
                return (200, 200, 210)
            return plate(int((x - 33) * 64 / 94), int((y - 21) * 64 / 64))[:3]
        for k in range(number):
            cx = 80 - (number - 1) * 8 + k * 16
            if math.hypot(x - cx, y - 103) < 5:
                return (40, 110, 230)
        return None
    return draw


thumbnail("Beat Planes", planes)
thumbnail("Audio Lines", audio)
thumbnail("Whirling Grid", grid)
thumbnail("Scattered Sphere", sphere)
thumbnail("Particles", particles)
thumbnail("Strobe", strobe)
thumbnail("Spectrum 3D", spectrum)
thumbnail("Inverted Planes", inverted)
thumbnail("Syphon Input 1", syphon_input(1))
thumbnail("Syphon Input 2", syphon_input(2))
