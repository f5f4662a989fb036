#!/usr/bin/env python3
"""Writes the ship screens' pictures, each a small PNG with its ".texture"
description next to it:

- upgrade/{armor_1..5, accelerator_1..3, mining_1..3, container_1..3}: the
  upgrade kinds' button pictures (40 x 40), brighter and fuller at higher
  levels;
- craft_ship/{vertex, tornadox, supernovax, avalon}: the ships' artwork in
  the crafting window's real-money offers (96 x 54);
- icons/<name>.png (96 x 96) with icons/<name>_lq.png (48 x 48) and its
  icons/<name>_lq.texture: the goods' pictures and the ships' preview
  pictures the boot script names (the shop shows the full picture, the
  inventory grid and reward lists the "_lq" texture);
- iap/s1..s5 (96 x 96): the currency store's packs, one more coin each.

Run it again after changing a shape; the files in the tree are its output.
Only the standard library is used.
"""
import json
import math
import os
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
    return max(0.0, min(1.0, edge - d + 0.5))


def kind_icon(shape, step, steps, colour):
    """A shape that grows with the step, in the kind's colour."""
    scale = 0.55 + 0.45 * step / steps

    def pixel(x, y):
        u, v = (x - 19.5) / 20.0, (y - 19.5) / 20.0
        if shape == "shield":
            d = max(abs(u), abs(v) * 0.8 + abs(u) * 0.3)
        elif shape == "arrow":
            d = abs(u) + abs(v + 0.2) * 0.7
        elif shape == "drill":
            d = max(abs(u) * 2.0, abs(v)) if v > -0.8 else 2.0
        else:
            d = max(abs(u), abs(v))
        a = coverage(d * 20.0, 20.0 * scale * 0.9)
        bright = 0.5 + 0.5 * step / steps
        r, g, b = colour
        return (int(r * bright), int(g * bright), int(b * bright), int(255 * a))

    return pixel


def ship_art(hue):
    def pixel(x, y):
        u, v = (x - 47.5) / 40.0, (y - 26.5) / 20.0
        hull = coverage(abs(v) * 20.0 + abs(u) * 6.0, 9.0)
        wing = coverage(abs(u + 0.2) * 20.0 + abs(abs(v) - 0.5) * 10.0, 6.0)
        a = max(hull, wing)
        r, g, b = hue
        return (r, g, b, int(255 * a))

    return pixel


def smooth(shape, size):
    """A picture of size x size from shape(u, v) -> (r, g, b, a) over
    u, v in [-1, 1] (v down), averaged over 3 x 3 samples a pixel."""
    def pixel(x, y):
        acc = [0.0, 0.0, 0.0, 0.0]
        for sy in range(3):
            for sx in range(3):
                u = ((x + (sx + 0.5) / 3.0) / size) * 2.0 - 1.0
                v = ((y + (sy + 0.5) / 3.0) / size) * 2.0 - 1.0
                r, g, b, a = shape(u, v)
                acc[0] += r * a
                acc[1] += g * a
                acc[2] += b * a
                acc[3] += a
        if acc[3] <= 0.0:
            return (0, 0, 0, 0)
        return (int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]), int(255 * acc[3] / 9.0))

    return pixel


def layers(*parts):
    """The first part (drawn last wins) that covers a point gives its colour;
    each part is (inside(u, v), colour or colour(u, v))."""
    def shape(u, v):
        for inside, colour in reversed(parts):
            if inside(u, v):
                c = colour(u, v) if callable(colour) else colour
                return (c[0], c[1], c[2], 1.0)
        return (0, 0, 0, 0.0)

    return shape


def box(x0, y0, x1, y1):
    return lambda u, v: x0 <= u <= x1 and y0 <= v <= y1


def disc(cx, cy, r):
    return lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def rock(facets, radius):
    """A faceted stone: a polygon-ish outline whose radius wobbles."""
    def inside(u, v):
        a = math.atan2(v, u)
        return math.hypot(u, v) <= radius * (0.85 + 0.15 * math.cos(a * facets + 0.7))

    return inside


def shaded(base):
    """Lighter to the upper left, darker to the lower right."""
    def colour(u, v):
        k = 1.0 - 0.35 * (u + v) / 2.0
        return tuple(max(0, min(255, int(c * k))) for c in base)

    return colour


def missile(x):
    return (box(x - 0.09, -0.55, x + 0.09, 0.45), shaded((210, 215, 225)))


def goods_icons():
    ship = lambda hue: lambda u, v: (
        hue + (1.0,) if (abs(v) * 1.0 + abs(u) * 0.3 <= 0.45 and abs(u) <= 0.9) or
        (abs(u + 0.15) <= 0.18 and abs(v) <= 0.85) else (0, 0, 0, 0.0))
    return {
        "pixel_gun": layers((box(-0.8, -0.2, 0.4, 0.2), shaded((90, 200, 255))),
                            (box(0.4, -0.08, 0.9, 0.08), (200, 240, 255)),
                            (box(-0.6, 0.2, -0.3, 0.7), shaded((60, 130, 190)))),
        "laser_red": layers((box(-0.85, -0.25, 0.2, 0.25), shaded((200, 60, 60))),
                            (box(0.2, -0.06, 0.95, 0.06), (255, 120, 100)),
                            (disc(0.2, 0.0, 0.2), (255, 220, 200))),
        "missile_swarm": layers(missile(-0.45), missile(0.0), missile(0.45),
                                (disc(-0.45, -0.55, 0.09), (255, 90, 60)), (disc(0.0, -0.55, 0.09), (255, 90, 60)),
                                (disc(0.45, -0.55, 0.09), (255, 90, 60))),
        "ore_soil": layers((rock(5, 0.8), shaded((150, 105, 70)))),
        "ore_iron": layers((rock(6, 0.8), shaded((150, 155, 165))), (disc(0.2, -0.2, 0.12), (220, 225, 235))),
        "ore_crystal": layers((rock(4, 0.85), shaded((120, 90, 200))), (box(-0.1, -0.6, 0.1, 0.3), (200, 250, 255))),
        "loot_box": layers((box(-0.75, -0.55, 0.75, 0.7), shaded((220, 170, 60))),
                           (box(-0.75, -0.55, 0.75, -0.3), shaded((250, 205, 90))),
                           (box(-0.1, -0.55, 0.1, 0.7), (120, 80, 30))),
        "blueprint_avalon": layers((box(-0.7, -0.8, 0.7, 0.8), (40, 90, 170)),
                                   (lambda u, v: abs(u) <= 0.7 and abs(v) <= 0.8 and
                                    (abs((u * 5) % 1.0) < 0.08 or abs((v * 5) % 1.0) < 0.08), (150, 200, 255))),
        "scanning_probe": layers((disc(0.0, 0.15, 0.5), shaded((120, 230, 160))),
                                 (box(-0.04, -0.85, 0.04, -0.3), (200, 255, 220)),
                                 (disc(0.0, -0.85, 0.1), (255, 255, 255))),
        "ship_endurance": ship((150, 230, 140)),
        "ship_avalon": ship((110, 210, 255)),
        "ship_tornado_x": ship((255, 120, 90)),
    }


def coins(n):
    """n coins stacked from the bottom, a pack's worth growing with n."""
    def shape(u, v):
        for i in reversed(range(n)):
            cy = 0.6 - i * 0.3
            if ((u / 0.7) ** 2 + ((v - cy) / 0.25) ** 2) <= 1.0:
                k = 1.0 - 0.3 * u
                return (min(255, int(250 * k)), min(255, int(200 * k)), int(60 * k), 1.0)
        return (0, 0, 0, 0.0)

    return shape


def main():
    for n in range(1, 6):
        picture("upgrade/armor_%d" % n, 40, 40, kind_icon("shield", n, 5, (120, 200, 255)))
    for base, shape, colour in (("accelerator", "arrow", (255, 170, 80)), ("mining", "drill", (150, 255, 140)),
                                ("container", "box", (230, 210, 120))):
        for n in range(1, 4):
            picture("upgrade/%s_%d" % (base, n), 40, 40, kind_icon(shape, n, 3, colour))
    for name, hue in (("vertex", (200, 120, 255)), ("tornadox", (255, 120, 90)), ("supernovax", (255, 230, 120)),
                      ("avalon", (110, 210, 255))):
        picture("craft_ship/" + name, 96, 54, ship_art(hue))
    os.makedirs(os.path.join(GUI, "icons"), exist_ok=True)
    for name, shape in goods_icons().items():
        png(os.path.join(GUI, "icons", name + ".png"), 96, 96, smooth(shape, 96))
        picture("icons/%s_lq" % name, 48, 48, smooth(shape, 48))
    os.makedirs(os.path.join(GUI, "iap"), exist_ok=True)
    for n in range(1, 6):
        picture("iap/s%d" % n, 96, 96, smooth(coins(n), 96))


if __name__ == "__main__":
    main()
