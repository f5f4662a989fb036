#!/usr/bin/env python3
"""Writes the in-level HUD's icons, pointers and target bar (small RGBA PNGs)
and their ".texture" descriptions next to this script.

Pointers point right, their tip near the picture's right edge (the HUDs
anchor them there and turn them toward what they point at). The target marker
and the bar's content are white, so the HUD's tint gives their colour. Every
mark is drawn inside a dark halo, as flight games draw theirs: a shape of any
colour stays readable over the sun's glare and a bright planet as well as over
the dark sky, and a tint leaves the halo dark. Run it again after changing a
shape; the files in the tree are its output. Only the standard library is
used.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))
S = 32


# The halo: how far it reaches beyond the shape, in texels, and how dark it
# is at its fullest.
HALO = 3.0
HALO_ALPHA = 0.85


def png(name, w, h, pixel):
    pngfile.write(os.path.join(HERE, name + ".png"), w, h, lambda x, y: pixel(x + 0.5, y + 0.5))


def haloed(pixel, w=S, h=S):
    """The shape over a dark halo: the halo's alpha at a texel is the
    shape's greatest coverage within HALO of it (a half-covered edge texel
    counting whole), falling off over its last texel. Colour stays the
    shape's over the halo's black."""
    shape = [[pixel(x + 0.5, y + 0.5) for x in range(w)] for y in range(h)]
    reach = int(math.ceil(HALO))
    offsets = [(dx, dy, max(0.0, min(1.0, HALO + 0.5 - math.hypot(dx, dy))))
               for dy in range(-reach, reach + 1) for dx in range(-reach, reach + 1)]
    out = {}
    for y in range(h):
        for x in range(w):
            halo = 0.0
            for dx, dy, weight in offsets:
                sx, sy = x + dx, y + dy
                if 0 <= sx < w and 0 <= sy < h and weight > 0.0:
                    halo = max(halo, weight * min(1.0, 2.0 * shape[sy][sx][3] / 255.0))
            r, g, b, a = shape[y][x]
            a_s = a / 255.0
            a_h = halo * HALO_ALPHA
            a_out = a_s + a_h * (1.0 - a_s)
            if a_out <= 0.0:
                out[(x, y)] = (0, 0, 0, 0)
                continue
            k = a_s / a_out
            out[(x, y)] = (int(r * k + 0.5), int(g * k + 0.5), int(b * k + 0.5), int(a_out * 255 + 0.5))
    return lambda x, y: out[(int(x), int(y))]
    with open(os.path.join(HERE, name + ".texture"), "w") as f:
        f.write('{"path": "data/textures/ui/in_game/%s.png", "filtering": "BILINEAR", "wrap_mode": "CLAMP"}\n' % name)


def rgba(colour, alpha):
    return (colour[0], colour[1], colour[2], max(0, min(255, int(alpha * 255))))


def cover(d):
    # d: signed distance in pixels, negative inside; one pixel of soft edge.
    return max(0.0, min(1.0, 0.5 - d))


def ring(colour, radius, width):
    def pixel(x, y):
        r = math.hypot(x - S / 2, y - S / 2)
        return rgba(colour, cover(abs(r - radius) - width / 2))
    return pixel


def disc(colour, radius, rim=None):
    def pixel(x, y):
        r = math.hypot(x - S / 2, y - S / 2)
        a = cover(r - radius)
        if rim is not None and r > radius - 3:
            return rgba(rim, a)
        return rgba(colour, a)
    return pixel


def arrow(colour):
    # A triangle from the left edge's middle third to its tip at the right.
    def pixel(x, y):
        t = x / S
        half = (1.0 - t) * S * 0.35
        d = max(abs(y - S / 2) - half, 2 + HALO - x, x - (S - 1 - HALO))
        return rgba(colour, cover(d))
    return pixel


def diamond(colour, filled=True):
    def pixel(x, y):
        d = abs(x - S / 2) + abs(y - S / 2) - (S / 2 - HALO - 1)
        if not filled:
            d = abs(d + 2) - 2
        return rgba(colour, cover(d))
    return pixel


def box(colour, inner=None):
    def pixel(x, y):
        d = max(abs(x - S / 2), abs(y - S / 2)) - (S / 2 - HALO - 1)
        if inner is not None:
            cross = min(abs(x - S / 2), abs(y - S / 2)) < 3 and max(abs(x - S / 2), abs(y - S / 2)) < S * 0.3
            if cross:
                return rgba(inner, 1.0)
        return rgba(colour, cover(d))
    return pixel


def brackets(x, y):
    # Four white corners around an empty middle: the target marker.
    dx, dy = abs(x - S / 2), abs(y - S / 2)
    edge = max(dx, dy)
    outer = S / 2 - HALO
    on_edge = outer - 3 <= edge <= outer
    corner = dx > outer - 8 and dy > outer - 8
    return (255, 255, 255, 255 if on_edge and corner else 0)


RED = (235, 60, 50)
GOLD = (250, 190, 40)
GREEN = (80, 230, 120)
CYAN = (70, 220, 240)
YELLOW = (250, 235, 80)
PURPLE = (200, 110, 250)
BLUE = (90, 150, 255)
WHITE = (255, 255, 255)
ORANGE = (250, 140, 40)

ICONS = {
    "enemy_ind_idle": ring(RED, 11, 3),
    "enemy_pointer": arrow(RED),
    "elite_enemy_pointer": arrow(GOLD),
    "icon_powerup": diamond(GREEN),
    "icon_health_box": box(WHITE, RED),
    "icon_portal": ring(CYAN, 11, 4),
    "icon_beacon": disc(YELLOW, 12, rim=WHITE),
    "icon_beacon_portal": disc(PURPLE, 12, rim=WHITE),
    "icon_intel": box(BLUE),
    "waypoint_icon": diamond(WHITE, filled=False),
    "mine_pointer": arrow(YELLOW),
    "enemy_ind": brackets,
    "icon_mine_in_fov": ring(YELLOW, 10, 3),
    "ore_pointer": arrow(ORANGE),
}


def bar_background(x, y):
    # 128 x 24: a light frame whose dark inside, from (8, 8), holds the
    # 112 x 8 content at full health; a dark rim around the frame keeps it
    # apart from a bright sky.
    rim = x < 2 or x >= 126 or y < 2 or y >= 22
    inside = 6 <= x < 122 and 6 <= y < 18
    if rim:
        return (10, 10, 14, 230)
    return (20, 20, 24, 200) if inside else (200, 200, 210, 220)


if __name__ == "__main__":
    for name, pixel in ICONS.items():
        png(name, S, S, haloed(pixel))
    png("entity_progress_bgr", 128, 24, bar_background)
    png("entity_progress_content", 112, 8, lambda x, y: (255, 255, 255, 255))
