#!/usr/bin/env python3
"""Writes the pictures of the galaxy map's solar-system view: the orbit ring,
the grid and noise planes, the sun, the entrance icons (battle, mining, free
hunt, boss, daily, replay, jumpgate), the selection ring and arrows
(textures/galaxy_map/*.png with their ".texture"), and the three backgrounds
of the location details window (gui/galaxy_map/*_details_back.png, at the
size the window shows them). Small, seeded, RGBA; only the standard library
is used. Run it again after changing a picture; the files in the tree are
its output.
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", ".."))


def write_png(path, size, pixel):
    # Premultiplied: the quads add their colour to the screen, so a
    # transparent texel must add nothing.
    pngfile.write(path, size[0], size[1], pngfile.premultiplied(pixel))


def write_texture(png, wrap="CLAMP"):
    rel = os.path.relpath(png, os.path.dirname(DATA)).replace(os.sep, "/")
    with open(png[:-4] + ".texture", "w") as f:
        json.dump({"path": rel, "filtering": "BILINEAR", "wrap_mode": wrap}, f)
        f.write("\n")


def polar(size, x, y):
    c = (size - 1) / 2.0
    dx, dy = (x - c) / c, (y - c) / c
    return math.hypot(dx, dy), math.atan2(dy, dx)


def ring(size, inner, outer, colour):
    def pixel(x, y):
        r, _ = polar(size, x, y)
        edge = min(r - inner, outer - r)
        alpha = max(0.0, min(1.0, edge * size / 2.0))
        return (*colour, 255 * alpha)
    return pixel


def disc(size, colour, falloff=2.0):
    def pixel(x, y):
        r, _ = polar(size, x, y)
        alpha = max(0.0, 1.0 - r) ** falloff
        return (*colour, 255 * alpha)
    return pixel


def icon(size, colour, spokes):
    # A filled disc with a bright rim and a number of notches: one shape
    # per kind, told apart also without colour.
    def pixel(x, y):
        r, a = polar(size, x, y)
        if r > 0.95:
            return (0, 0, 0, 0)
        notch = spokes and (math.cos(a * spokes) > 0.6) and 0.45 < r < 0.8
        if r > 0.8:
            return (*colour, 255)
        if notch:
            return (255, 255, 255, 255)
        return (colour[0] * 0.45, colour[1] * 0.45, colour[2] * 0.45, 220)
    return pixel


def arrows(size):
    def pixel(x, y):
        r, a = polar(size, x, y)
        on = 0.8 < r < 0.97 and math.cos(a * 4) > 0.85
        return (255, 230, 120, 255 if on else 0)
    return pixel


def grid(size):
    def pixel(x, y):
        r, _ = polar(size, x, y)
        line = x % 8 == 0 or y % 8 == 0
        fade = max(0.0, 1.0 - r)
        return (90, 140, 220, 160 * fade if line else 0)
    return pixel


def noise(size):
    rng = random.Random("zorva galaxy noise")
    cells = [[rng.random() for _ in range(size)] for _ in range(size)]

    def pixel(x, y):
        v = (cells[y][x] + cells[(y + 1) % size][x] + cells[y][(x + 1) % size]) / 3.0
        return (20 + 40 * v, 30 + 50 * v, 70 + 90 * v, 90 * v)
    return pixel


def panel(size, colour):
    w, h = size

    def pixel(x, y):
        border = x < 3 or y < 3 or x >= w - 3 or y >= h - 3
        shade = 0.7 + 0.3 * (1.0 - y / h)
        if border:
            return (*colour, 255)
        return (colour[0] * 0.25 * shade, colour[1] * 0.25 * shade, colour[2] * 0.25 * shade, 230)
    return pixel


def main():
    out = os.path.join(DATA, "textures", "galaxy_map")
    pictures = {
        "ring": (64, ring(64, 0.90, 0.98, (120, 170, 255))),
        "grid": (64, grid(64)),
        "sun": (32, disc(32, (255, 210, 120), 1.5)),
        "icon_battle": (32, icon(32, (230, 80, 70), 3)),
        "icon_battle_selected": (32, icon(32, (255, 150, 130), 3)),
        "icon_mining": (32, icon(32, (90, 210, 120), 4)),
        "icon_mining_selected": (32, icon(32, (160, 255, 180), 4)),
        "icon_freehunt": (32, icon(32, (230, 170, 60), 5)),
        "icon_freehunt_selected": (32, icon(32, (255, 220, 130), 5)),
        "icon_boss": (32, icon(32, (200, 60, 200), 6)),
        "icon_boss_selected": (32, icon(32, (250, 140, 250), 6)),
        "icon_daily": (32, icon(32, (70, 180, 230), 2)),
        "icon_daily_selected": (32, icon(32, (150, 220, 255), 2)),
        "icon_replay": (32, icon(32, (200, 200, 200), 0)),
        "icon_jumpgate": (32, ring(32, 0.55, 0.95, (120, 200, 255))),
        "selection_ring": (32, ring(32, 0.86, 0.98, (255, 230, 120))),
        "selection_arrows": (32, arrows(32)),
    }
    for name, (size, pixel) in pictures.items():
        path = os.path.join(out, name + ".png")
        write_png(path, (size, size), pixel)
        write_texture(path)
    path = os.path.join(out, "noise.png")
    write_png(path, (32, 32), noise(32))
    write_texture(path, "WRAP")

    gui = os.path.join(DATA, "gui", "galaxy_map")
    for name, colour in (("location_details_back", (120, 170, 255)), ("mining_details_back", (90, 210, 120)),
                         ("daily_details_back", (70, 180, 230))):
        path = os.path.join(gui, name + ".png")
        # The size the panel is shown at on a screen 1280 wide (350 x 160 dp).
        write_png(path, (560, 256), panel((560, 256), colour))
        write_texture(path)


if __name__ == "__main__":
    main()
