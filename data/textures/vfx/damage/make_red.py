#!/usr/bin/env python3
"""Writes red.png (64 x 64 RGBA), the damage vignette of the level, and its
".texture" description next to this script.

The glow is brightest in the picture's bottom-left corner and fades out
toward the other corners; the HUD flips and turns four copies of it into the
screen's corners. Drawn additively, so black is transparent. Only the
standard library is used.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))
S = 64


def pixel(x, y):
    d = math.hypot((x + 0.5) / S, (S - y - 0.5) / S)
    v = max(0.0, 1.0 - d / 1.0) ** 2
    return (int(255 * v), int(30 * v), int(20 * v), int(255 * v))


def main():
    pngfile.write(os.path.join(HERE, "red.png"), S, S, pixel)
    with open(os.path.join(HERE, "red.texture"), "w") as f:
        f.write('{"path": "data/textures/vfx/damage/red.png", "filtering": "BILINEAR", "wrap_mode": "CLAMP"}\n')


if __name__ == "__main__":
    main()
