#!/usr/bin/env python3
"""Writes the pictures of the 2D galaxy map (textures/ui/galaxy_map/*.png
with their ".texture"): the three star and fog layers drawn as tiles, two
nebula decorations, the screen grid and its scan line, the vignette, the
link between two systems with its end circles, the two marker rings and one
picture per solar system. The planets and the grid are drawn at the size a
screen 1280 wide shows them; the skies are small (the map scales them up,
and their stars and fog stay soft). Seeded, RGBA premultiplied (most are
drawn additively); only the standard library is used. Run it again after
changing a picture; the files in the tree are its output.
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", ".."))


def write_png(path, size, pixel):
    pngfile.write(path, size[0], size[1], pngfile.premultiplied(pixel))


def write_texture(png, wrap="CLAMP"):
    rel = os.path.relpath(png, os.path.dirname(DATA)).replace(os.sep, "/")
    with open(png[:-4] + ".texture", "w") as f:
        json.dump({"path": rel, "filtering": "BILINEAR", "wrap_mode": wrap}, f)
        f.write("\n")


def stars(size, count, seed, colour):
    rng = random.Random(seed)
    points = {}
    for _ in range(count):
        points[(rng.randrange(size), rng.randrange(size))] = 0.4 + 0.6 * rng.random()

    def pixel(x, y):
        v = points.get((x, y), 0.0)
        return (*colour, 255 * v)
    return pixel


def fog(size, seed, colour):
    rng = random.Random(seed)
    blobs = [(rng.random() * size, rng.random() * size, size * (0.15 + 0.2 * rng.random())) for _ in range(6)]

    def pixel(x, y):
        v = 0.0
        for bx, by, r in blobs:
            # Wrapped, so the tiles meet without seams.
            dx = min(abs(x - bx), size - abs(x - bx))
            dy = min(abs(y - by), size - abs(y - by))
            v += max(0.0, 1.0 - math.hypot(dx, dy) / r) ** 2
        return (*colour, 110 * min(1.0, v))
    return pixel


def nebula(size, seed, colour):
    rng = random.Random(seed)
    lobes = [(size * (0.3 + 0.4 * rng.random()), size * (0.3 + 0.4 * rng.random()), size * (0.15 + 0.2 * rng.random()))
             for _ in range(5)]

    def pixel(x, y):
        v = sum(max(0.0, 1.0 - math.hypot(x - lx, y - ly) / r) ** 1.5 for lx, ly, r in lobes)
        return (*colour, 150 * min(1.0, v))
    return pixel


def grid(size):
    def pixel(x, y):
        line = x % 128 == 0 or y % 128 == 0
        return (60, 110, 170, 70 if line else 0)
    return pixel


def scan_line(size):
    w, h = size

    def pixel(x, y):
        v = 1.0 - abs(y - h / 2.0) / (h / 2.0)
        return (80, 160, 255, 90 * v * v)
    return pixel


def vignette(size):
    w, h = size

    def pixel(x, y):
        dx, dy = (x - w / 2.0) / (w / 2.0), (y - h / 2.0) / (h / 2.0)
        v = min(1.0, max(0.0, math.hypot(dx, dy) - 0.6) / 0.8)
        return (0, 0, 0, 255 * v)
    return pixel


def link(size):
    w, h = size

    def pixel(x, y):
        v = 1.0 - abs(y - (h - 1) / 2.0) / (h / 2.0)
        return (120, 200, 255, 255 * max(0.0, v) ** 2)
    return pixel


def circle(size, inner, outer, colour, fill=0.0):
    def pixel(x, y):
        c = (size - 1) / 2.0
        r = math.hypot(x - c, y - c) / c
        if inner <= r <= outer:
            return (*colour, 255)
        if r < inner:
            return (*colour, 255 * fill)
        return (0, 0, 0, 0)
    return pixel


def planet(size, colour, banded):
    def pixel(x, y):
        c = (size - 1) / 2.0
        dx, dy = (x - c) / c, (y - c) / c
        r = math.hypot(dx, dy)
        if r > 0.8:
            glow = max(0.0, 1.0 - (r - 0.8) / 0.2)
            return (*colour, 120 * glow * glow)
        light = 0.35 + 0.65 * max(0.0, 1.0 - math.hypot(dx + 0.35, dy + 0.35) / 1.2)
        band = 0.8 + 0.2 * math.sin(dy * 14.0) if banded else 1.0
        return (colour[0] * light * band, colour[1] * light * band, colour[2] * light * band, 255)
    return pixel


def main():
    pictures = {
        "Stars_level1": ((256, 256), stars(256, 260, "stars 1", (200, 220, 255)), "REPEAT"),
        "fog-1_level2": ((128, 128), fog(128, "fog", (90, 60, 160)), "REPEAT"),
        "stars2": ((256, 256), stars(256, 90, "stars 2", (255, 240, 210)), "REPEAT"),
        "6": ((128, 128), nebula(128, "nebula 6", (200, 80, 140)), "CLAMP"),
        "7": ((128, 128), nebula(128, "nebula 7", (60, 150, 220)), "CLAMP"),
        "grid_512": ((512, 512), grid(512), "REPEAT"),
        "grid_line2": ((64, 16), scan_line((64, 16)), "CLAMP"),
        "dark_angle": ((64, 36), vignette((64, 36)), "CLAMP"),
        "G_M_line": ((64, 8), link((64, 8)), "CLAMP"),
        "line_end_circle": ((16, 16), circle(16, 0.55, 0.95, (120, 200, 255)), "CLAMP"),
        "ring_select": ((64, 64), circle(64, 0.86, 0.97, (255, 210, 90), 0.08), "CLAMP"),
        "ring_unselected": ((64, 64), circle(64, 0.88, 0.96, (110, 150, 210)), "CLAMP"),
        "system_flamy": ((256, 256), planet(256, (240, 120, 50), True), "CLAMP"),
        "system_big_planet": ((256, 256), planet(256, (90, 170, 230), True), "CLAMP"),
        "system_cold": ((256, 256), planet(256, (200, 230, 255), False), "CLAMP"),
        "system_cloudy": ((256, 256), planet(256, (170, 150, 210), True), "CLAMP"),
        "system_foggy": ((256, 256), planet(256, (150, 165, 150), False), "CLAMP"),
        "system_daar": ((256, 256), planet(256, (190, 40, 50), True), "CLAMP"),
    }
    for name, (size, pixel, wrap) in pictures.items():
        png = os.path.join(HERE, name + ".png")
        write_png(png, size, pixel)
        write_texture(png, wrap)


if __name__ == "__main__":
    main()
