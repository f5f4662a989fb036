#!/usr/bin/env python3
"""Writes the level HUD's outline shapes next to this script: the crosshair
(hud_aim.png, and hud_aim_locked.png for a locked target, 48 x 48: a thin
ring with four ticks inside a dark halo, open in the middle so the target
shows through) and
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


# The crosshair's dark halo: how far it reaches beyond a stroke, in pixels,
# and how dark it is.
HALO = 2.0
HALO_ALPHA = 0.7


def coverage(distance, half_width):
    """How much of a pixel a line of that half width covers at a distance."""
    return max(0.0, min(1.0, half_width + 0.5 - distance))


def aim(colour):
    size = 48
    centre = (size - 1) / 2.0
    radius = 15.0

    def shape(dx, dy, half_width):
        d = math.hypot(dx, dy)
        ring = coverage(abs(d - radius), half_width)
        # Ticks on the four sides, from the ring outwards.
        tick = 0.0
        if radius + 1 - half_width <= d <= radius + 6 + half_width:
            tick = max(coverage(abs(dx), half_width) if abs(dy) > abs(dx) else 0.0,
                       coverage(abs(dy), half_width) if abs(dx) > abs(dy) else 0.0)
        return max(ring, tick)

    def pixel(x, y):
        dx, dy = x - centre, y - centre
        # The strokes over a dark halo, as the in-level marks are drawn: the
        # crosshair stays plain over the sun's glare.
        a = colour[3] / 255.0 * shape(dx, dy, 0.9)
        halo = HALO_ALPHA * shape(dx, dy, 0.9 + HALO)
        out = a + halo * (1.0 - a)
        if out <= 0.0:
            return (0, 0, 0, 0)
        k = a / out
        return (int(colour[0] * k + 0.5), int(colour[1] * k + 0.5), int(colour[2] * k + 0.5), int(out * 255 + 0.5))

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
