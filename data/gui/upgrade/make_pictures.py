#!/usr/bin/env python3
"""Writes the ship screens' pictures, each a small PNG with its ".texture"
description next to it:

- upgrade/{armor_1..5, accelerator_1..3, mining_1..3, container_1..3}: the
  upgrade kinds' button pictures (40 x 40), brighter and fuller at higher
  levels;
- craft_ship/{vertex, tornadox, supernovax, avalon}: the ships' artwork in
  the crafting window's real-money offers (96 x 54).

Run it again after changing a shape; the files in the tree are its output.
Only the standard library is used.
"""
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
GUI = os.path.normpath(os.path.join(HERE, ".."))


def png(path, w, h, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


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


if __name__ == "__main__":
    main()
