#!/usr/bin/env python3
"""Writes the pictures of the launch screens and the options window, each a
small PNG with its ".texture" description next to it:

- logos/logo_1 (the maker's mark, 96 x 96) and logos/logo_2 (the game's
  mark, 160 x 80), shown by the splash screens and the main menu;
- logos/splash (the asset-loading scene's picture, 96 x 54, 16:9);
- controls_settings/controls_touch_{off,on} and
  controls_accelerometer_{off,on} (the steering choices, 48 x 48).

Run it again after changing a shape; the files in the tree are its output.
Only the standard library is used.
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))
GUI = os.path.normpath(os.path.join(HERE, ".."))


def png(path, w, h, pixel):
    pngfile.write(path, w, h, pixel)


def picture(name, w, h, pixel):
    """data/gui/<name>.png and its texture description."""
    png(os.path.join(GUI, name + ".png"), w, h, pixel)
    with open(os.path.join(GUI, name + ".texture"), "w") as f:
        json.dump({"path": "data/gui/" + name + ".png", "filtering": "BILINEAR", "wrap_mode": "CLAMP"}, f)
        f.write("\n")


def coverage(d, edge):
    """1 inside, 0 outside, a one-pixel soft edge."""
    return max(0.0, min(1.0, edge - d + 0.5))


def maker_mark(x, y):
    # A ring around a rising diagonal: the maker's mark.
    cx, cy = 47.5, 47.5
    d = math.hypot(x - cx, y - cy)
    ring = coverage(abs(d - 38.0), 5.0)
    u, v = (x - cx) / 38.0, (y - cy) / 38.0
    bar = coverage(abs(u + v) * 38.0 / math.sqrt(2), 6.0) if d < 34 else 0.0
    a = max(ring, bar)
    return (120, 200, 255, int(255 * a))


def game_mark(x, y):
    # A hexagon plate with a "Z" of three strokes: the game's mark.
    cx, cy = 79.5, 39.5
    u, v = (x - cx) / 70.0, (y - cy) / 34.0
    hexagon = max(abs(v), (abs(u) + abs(v) * 0.5) / 1.0)
    plate = coverage((hexagon - 1.0) * 34.0, 0.0)
    outline = coverage(abs(hexagon - 0.92) * 34.0, 2.0)
    top = abs(y - 20) < 4 and abs(x - cx) < 30
    bottom = abs(y - 59) < 4 and abs(x - cx) < 30
    diagonal = abs((x - cx) + (y - cy) * 30.0 / 19.5) < 5 and abs(y - cy) < 20
    if top or bottom or diagonal:
        return (255, 196, 80, 255)
    if outline > 0:
        return (255, 150, 40, int(255 * outline))
    return (30, 24, 60, int(220 * plate))


def splash(x, y):
    # A planet rising over a starfield, for the asset download.
    rng = random.Random(x * 131 + y)
    cx, cy, r = 48, 80, 44
    d = math.hypot(x - cx, y - cy)
    if d < r:
        shade = 0.35 + 0.65 * max(0.0, 1.0 - d / r)
        return (int(90 * shade), int(130 * shade), int(230 * shade), 255)
    if rng.random() < 0.03:
        return (230, 230, 240, 255)
    return (6, 8, 20, 255)


def hand(x, y, on):
    # A finger on a screen: the touch steering.
    frame = 8 <= x <= 39 and 6 <= y <= 41 and not (11 <= x <= 36 and 9 <= y <= 38)
    finger = math.hypot(x - 24, y - 26) < 7 or (abs(x - 24) < 4 and 26 <= y <= 44)
    colour = (120, 220, 130) if on else (110, 110, 120)
    if frame or finger:
        return colour + (255,)
    return (0, 0, 0, 0)


def tilt(x, y, on):
    # A tilted device with two arrows: the tilt steering.
    u, v = x - 24, y - 24
    c, s = math.cos(0.35), math.sin(0.35)
    ru, rv = c * u + s * v, -s * u + c * v
    body = abs(ru) < 15 and abs(rv) < 9 and not (abs(ru) < 12 and abs(rv) < 6)
    arrows = abs(rv + 16) < 2 and abs(ru) < 10 or abs(rv - 16) < 2 and abs(ru) < 10
    colour = (120, 220, 130) if on else (110, 110, 120)
    if body or arrows:
        return colour + (255,)
    return (0, 0, 0, 0)


picture("logos/logo_1", 96, 96, maker_mark)
picture("logos/logo_2", 160, 80, game_mark)
picture("logos/splash", 96, 54, splash)
for state, on in (("off", False), ("on", True)):
    picture("controls_settings/controls_touch_" + state, 48, 48, lambda x, y, on=on: hand(x, y, on))
    picture("controls_settings/controls_accelerometer_" + state, 48, 48, lambda x, y, on=on: tilt(x, y, on))
