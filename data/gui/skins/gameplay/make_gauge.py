#!/usr/bin/env python3
"""Writes the throttle gauge of the level HUD, acceleration_control.png
(24 x 128 RGBA), and its ".texture" description next to this script.

The HUD reveals the picture from the bottom: the lower four fifths are the
throttle (blue, brighter toward the top), the upper fifth the boost zone
(red). Only the standard library is used.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 24, 128


def pixel(x, y):
    up = 1.0 - (y + 0.5) / H
    # A rounded bar with a darker rim.
    inside = 3 <= x < W - 3
    if up > 0.8:
        colour = (240, 70, 50)
    else:
        colour = (60 + int(100 * up), 150 + int(80 * up), 255)
    alpha = 220 if inside else 90
    if (y % 16) == 0:
        alpha = 40
    return (colour[0], colour[1], colour[2], alpha)


def main():
    pngfile.write(os.path.join(HERE, "acceleration_control.png"), W, H, pixel)
    with open(os.path.join(HERE, "acceleration_control.texture"), "w") as f:
        f.write('{"path": "data/gui/skins/gameplay/acceleration_control.png", "filtering": "BILINEAR", '
                '"wrap_mode": "CLAMP"}\n')


if __name__ == "__main__":
    main()
