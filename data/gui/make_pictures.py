#!/usr/bin/env python3
"""Writes the GUI's two pictures and their ".texture" descriptions next to
this script: the soft-currency coin of reward lines and craft counters
(soft_curr_hd, 32 x 32) and the assistant of the review prompt (assistant,
48 x 64), both RGBA PNGs.

Run it again after changing a shape; the files in the tree are its output.
Only the standard library is used.
"""
import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(name, w, h, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name + ".png"), "wb") as f:
        f.write(data)
    with open(os.path.join(HERE, name + ".texture"), "w") as f:
        json.dump({"path": "data/gui/" + name + ".png", "filtering": "BILINEAR", "wrap_mode": "CLAMP"}, f)
        f.write("\n")


def coin(x, y):
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d > 15.5:
        return (0, 0, 0, 0)
    if d > 13.5:
        return (150, 100, 10, 255)
    # A raised "C" on the face.
    ring = 5.5 < d < 8.5 and not (x > 18 and abs(y - 15.5) < 4)
    return (255, 230, 120, 255) if ring else (240, 190, 40, 255)


def assistant(x, y):
    head = ((x - 23.5) ** 2 + (y - 16) ** 2) ** 0.5 < 10
    body = y >= 28 and abs(x - 23.5) < 8 + (y - 28) * 0.45
    eye = y == 15 and x in (19, 20, 27, 28)
    if eye:
        return (20, 40, 60, 255)
    if head:
        return (230, 200, 175, 255)
    if body:
        return (60, 110, 190, 255)
    return (0, 0, 0, 0)


png("soft_curr_hd", 32, 32, coin)
png("assistant", 48, 64, assistant)
