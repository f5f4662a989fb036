#!/usr/bin/env python3
"""Writes the level HUD's outline shapes next to this script: the crosshair
(hud_aim.png, and hud_aim_locked.png for a locked target, 48 x 48: a thin
ring with four ticks, open in the middle so the target shows through) and
the two brackets either side of the ship (hud_centre_left.png and
hud_centre_right.png, 24 x 144: a thin arc, brightest at its middle, in
which the throttle gauge shows). Outlines only: the HUD never covers the
ship or what it fights with a filled shape.

Run it again after changing a shape; the PNGs in the tree are its output.
Only the standard library is used.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))


def coverage(distance, half_width):
    """How much of a pixel a line of that half width covers at a distance."""
    return max(0.0, min(1.0, half_width + 0.5 - distance))


def aim(colour):
    size = 48
    centre = (size - 1) / 2.0
    radius = 15.0

    def pixel(x, y):
        dx, dy = x - centre, y - centre
        d = math.hypot(dx, dy)
        ring = coverage(abs(d - radius), 0.9)
        # Ticks on the four sides, from the ring outwards.
        tick = 0.0
        if radius + 1 <= d <= radius + 7:
            tick = max(coverage(abs(dx), 0.9) if abs(dy) > abs(dx) else 0.0,
                       coverage(abs(dy), 0.9) if abs(dx) > abs(dy) else 0.0)
        a = max(ring, tick)
        return (colour[0], colour[1], colour[2], int(colour[3] * a))

    return size, size, pixel


def bracket(right):
    w, h = 24, 144

    def pixel(x, y):
        # A shallow arc bowing away from the ship, thin, fading at its ends.
        t = (y + 0.5) / h * 2.0 - 1.0  # -1 at the top, 1 at the bottom
        bow = (1.0 - t * t) * (w - 8)
        edge = 3.0 + (w - 8) - bow if not right else (w - 4.0) - (w - 8) + bow
        a = coverage(abs((x + 0.5) - edge), 1.0) * (1.0 - 0.7 * abs(t))
        return (128, 200, 255, int(200 * a))

    return w, h, pixel


def main():
    for name, (w, h, pixel) in {
        "hud_aim.png": aim((255, 255, 255, 200)),
        "hud_aim_locked.png": aim((255, 80, 72, 240)),
        "hud_centre_left.png": bracket(False),
        "hud_centre_right.png": bracket(True),
    }.items():
        pngfile.write(os.path.join(HERE, name), w, h, pixel)


if __name__ == "__main__":
    main()
