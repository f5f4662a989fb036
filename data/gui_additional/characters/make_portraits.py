#!/usr/bin/env python3
"""Writes the speakers' portraits of the story dialogues
(gui_additional/characters/*.png with their ".texture"): a head and
shoulders against a coloured backdrop, lit from the left so that a portrait
shown mirrored on the right side of the screen visibly faces the other way.
Small, opaque, deterministic; only the standard library is used. Run it
again after changing a portrait; the files in the tree are its output.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", ".."))
SIZE = 64

# File name: backdrop colour, skin or hull colour, whether it is a machine.
PORTRAITS = {
    "drone1": ((30, 70, 110), (170, 200, 220), True),
    "agent": ((60, 40, 80), (220, 180, 150), False),
    "main": ((30, 60, 40), (210, 170, 140), False),
    "enemy_drone": ((110, 30, 30), (200, 120, 110), True),
    "enemy_drone_1": ((120, 60, 20), (220, 150, 90), True),
    "farrell": ((40, 50, 90), (200, 160, 130), False),
    "enemy1": ((90, 30, 60), (190, 150, 130), False),
    "scientist": ((30, 80, 80), (230, 200, 170), False),
    "zell_frost": ((50, 90, 120), (200, 220, 240), False),
    "boss4": ((80, 20, 20), (160, 160, 170), True),
    "limt": ((70, 70, 30), (210, 190, 120), False),
    "apollion": ((20, 20, 60), (180, 170, 220), True),
    "boss_daar": ((60, 10, 40), (200, 90, 140), True),
    "diary": ((70, 55, 35), (230, 215, 180), False),
}


def write_png(path, pixel):
    opaque = pngfile.clamped(pixel)
    pngfile.write(path, SIZE, SIZE, lambda x, y: opaque(x, y) + (255,))


def portrait(backdrop, face, machine):
    def pixel(x, y):
        u, v = x / (SIZE - 1.0), y / (SIZE - 1.0)
        # Lit from the left: everything is brighter towards x = 0.
        light = 1.15 - 0.5 * u
        colour = [c * (0.6 + 0.4 * (1 - v)) for c in backdrop]
        shoulders = (u - 0.5) ** 2 / 0.16 + (v - 1.05) ** 2 / 0.09 < 1
        if machine:
            head = abs(u - 0.5) < 0.22 and abs(v - 0.42) < 0.2
            eye = abs(u - 0.6) < 0.08 and abs(v - 0.4) < 0.04
        else:
            head = (u - 0.5) ** 2 / 0.04 + (v - 0.42) ** 2 / 0.06 < 1
            eye = (u - 0.58) ** 2 + (v - 0.4) ** 2 < 0.0012 or (u - 0.42) ** 2 + (v - 0.4) ** 2 < 0.0012
        if shoulders:
            colour = [c * 0.45 for c in face]
        if head:
            colour = list(face)
        if eye:
            colour = [255, 250, 210] if machine else [30, 30, 40]
        return [c * light for c in colour]

    return pixel


def main():
    for name, (backdrop, face, machine) in PORTRAITS.items():
        png = os.path.join(HERE, name + ".png")
        write_png(png, portrait(backdrop, face, machine))
        rel = os.path.relpath(png, os.path.dirname(DATA)).replace(os.sep, "/")
        with open(png[:-4] + ".texture", "w") as f:
            json.dump({"path": rel, "filtering": "BILINEAR", "wrap_mode": "CLAMP"}, f)
            f.write("\n")


if __name__ == "__main__":
    main()
