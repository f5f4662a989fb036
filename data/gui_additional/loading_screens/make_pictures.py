#!/usr/bin/env python3
"""Writes the ten loading-screen pictures (1280 x 960 RGB PNGs, 4:3, the
size a screen 1280 wide shows them at across its width) and their ".texture"
descriptions next to this script.

Each picture is a starry sky over a planet in its location's colours, its
light in even steps (flat bands keep the files small). Run it again after
changing a colour; the files in the tree are its output. Only the standard
library is used.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 1280, 960
STARS = 700
BANDS = 24

# name: (sky colour, planet colour)
LOCATIONS = {
    "flamy": ((40, 8, 4), (230, 110, 30)),
    "cold": ((4, 12, 40), (150, 200, 240)),
    "foggy": ((30, 30, 36), (170, 170, 160)),
    "big_planet": ((8, 8, 24), (90, 140, 80)),
    "foggy_1": ((36, 30, 40), (190, 160, 200)),
    "main": ((6, 6, 16), (120, 120, 220)),
    "cloud": ((20, 24, 40), (230, 230, 240)),
    "ice": ((10, 30, 40), (200, 250, 255)),
    "crystal_1": ((24, 6, 36), (200, 90, 240)),
    "daar": ((30, 4, 18), (220, 40, 80)),
}


def png(path, pixel):
    pngfile.write(os.path.join(HERE, path), W, H, pixel, channels=3)


def picture(name, sky, planet):
    rng = random.Random(name)
    # Stars of two by two pixels, some brighter than others.
    stars = {}
    for _ in range(STARS):
        sx, sy, light = rng.randrange(W - 1), rng.randrange(H - 1), 150 + rng.randrange(100)
        for dx in (0, 1):
            for dy in (0, 1):
                stars[(sx + dx, sy + dy)] = light
    cx, cy, r = W * 0.65, H * 0.75, H * 0.45

    def pixel(x, y):
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        light = stars.get((x, y))
        behind = (light, light, light) if light is not None else sky
        if d >= r + 1.0:
            return behind
        shade = round((0.45 + 0.55 * max(0.0, 1.0 - d / r)) * BANDS) / BANDS
        lit = tuple(c * shade for c in planet)
        # The rim blends into the sky over a pixel.
        cover = min(1.0, max(0.0, r + 0.5 - d))
        return tuple(int(a * cover + b * (1.0 - cover)) for a, b in zip(lit, behind))

    png(name + ".png", pixel)
    with open(os.path.join(HERE, name + ".texture"), "w") as f:
        f.write('{"path": "data/gui_additional/loading_screens/%s.png", "filtering": "BILINEAR", "wrap_mode": "CLAMP"}\n' % name)


for location, (sky, planet) in LOCATIONS.items():
    picture(location, sky, planet)
