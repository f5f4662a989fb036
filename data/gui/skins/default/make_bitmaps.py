#!/usr/bin/env python3
"""Writes the sample skin's bitmaps (small RGBA PNGs) next to this script,
and the GUI's pictures with their ".texture" descriptions in data/gui:
the soft-currency coin of reward lines and craft counters (soft_curr_hd,
32 x 32), the assistant of the review prompt (assistant, 48 x 64) and the
pictures of a level's lessons (tutorial_finger, tutorial_mouse, gamepad).

Run it again after changing a shape; the PNGs in the tree are its output.
Only the standard library is used so it runs anywhere Python 3 does.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
import pngfile  # noqa: E402  (data/pngfile.py)

HERE = os.path.dirname(os.path.abspath(__file__))
GUI = os.path.normpath(os.path.join(HERE, "..", ".."))


def png(path, w, h, pixel):
    pngfile.write(os.path.join(HERE, path), w, h, pixel)


def picture(name, w, h, pixel):
    """A PNG of data/gui and its texture description."""
    png(os.path.join(GUI, name + ".png"), w, h, pixel)
    with open(os.path.join(GUI, name + ".texture"), "w") as f:
        json.dump({"path": "data/gui/" + name + ".png", "filtering": "BILINEAR", "wrap_mode": "CLAMP"}, f)
        f.write("\n")


def box(fill, border, radius=0):
    def pixel(x, y, w=16, h=16):
        edge = x == 0 or y == 0 or x == w - 1 or y == h - 1
        corner = radius and (min(x, w - 1 - x) + min(y, h - 1 - y)) < radius
        if corner:
            return (0, 0, 0, 0)
        return border if edge else fill
    return pixel


png("button.png", 16, 16, box((60, 90, 140, 255), (150, 180, 230, 255), 2))
png("button_pressed.png", 16, 16, box((30, 50, 90, 255), (150, 180, 230, 255), 2))
# A popup's body is opaque: nothing of the screen under it shows through.
png("window.png", 16, 16, box((20, 24, 32, 255), (90, 110, 140, 255)))
png("focus.png", 16, 16, box((0, 0, 0, 0), (255, 210, 80, 255)))


def tab(fill, border, accent):
    """A tab: a frame, and for the open tab a bar along its foot that joins
    it to its page."""
    def pixel(x, y):
        if accent and y >= 13 and 0 < x < 15:
            return accent
        return box(fill, border)(x, y)
    return pixel


png("tab.png", 16, 16, tab((30, 40, 58, 255), (78, 94, 122, 255), None))
png("tab_selected.png", 16, 16, tab((58, 96, 150, 255), (160, 196, 240, 255), (120, 200, 255, 255)))


def close(size):
    """The close button at the size it is shown on a 1280-pixel-wide screen:
    a white cross on a red rounded square, smoothed by 4x4 samples a pixel."""
    radius = size * 0.22
    inset = size * 0.3
    stroke = size * 0.06
    red, rim, white = (200, 58, 50), (120, 28, 24), (255, 255, 255)

    def inside_square(px, py):
        # Distance outside the rounded square (negative inside).
        qx = max(abs(px - size / 2) - (size / 2 - radius), 0.0)
        qy = max(abs(py - size / 2) - (size / 2 - radius), 0.0)
        return (qx * qx + qy * qy) ** 0.5 - radius

    def on_cross(px, py):
        lo, hi = inset, size - inset
        if not (lo - stroke <= px <= hi + stroke and lo - stroke <= py <= hi + stroke):
            return False
        return abs(px - py) <= stroke * 1.41 or abs(px + py - size) <= stroke * 1.41

    def pixel(x, y):
        body = edge = cross = 0
        for j in range(4):
            for i in range(4):
                px, py = x + (i + 0.5) / 4, y + (j + 0.5) / 4
                d = inside_square(px, py)
                if d > 0:
                    continue
                body += 1
                if on_cross(px, py):
                    cross += 1
                elif d > -max(1.0, size / 24):
                    edge += 1
        if body == 0:
            return red + (0,)
        fill = body - cross - edge
        colour = tuple((red[k] * fill + rim[k] * edge + white[k] * cross) // body for k in range(3))
        return colour + (body * 255 // 16,)
    return pixel


# The windows' close button (22 dp, in a 32 dp square with its padding: the
# title strip's height) and the ships preview's bigger one (32 dp), 1.6
# pixels a dp on a 1280-pixel-wide screen.
png("close.png", 35, 35, close(35))
png("close_big.png", 51, 51, close(51))
# A check box: an empty frame, and the same frame filled with a tick once
# it is ticked (its "selected" state).
png("check.png", 20, 20, lambda x, y: box((30, 38, 52, 255), (200, 210, 225, 255))(x, y, 20, 20))


def ticked(x, y):
    # The tick: a short stroke down to (8, 14), a long one up to (15, 5).
    on_short = 4 <= x <= 8 and abs((y - 10) - (x - 4)) <= 1
    on_long = 8 <= x <= 15 and abs((y - 14) + (x - 8) * 9 / 7) <= 1.2
    if on_short or on_long:
        return (255, 255, 255, 255)
    return box((60, 150, 90, 255), (200, 210, 225, 255))(x, y, 20, 20)


png("check_selected.png", 20, 20, ticked)
# Spinner: eight 64x64 frames side by side (the size a screen 1280 wide
# shows it at), a ring of eight dots whose bright one goes round with a
# fading tail.
def spinner(x, y):
    frame, fx, fy = x // 64, x % 64 + 0.5, y + 0.5
    for dot in range(8):
        angle = math.pi / 2 - dot * math.pi / 4
        cx, cy = 32 + 22 * math.cos(angle), 32 - 22 * math.sin(angle)
        d = math.hypot(fx - cx, fy - cy)
        if d < 6.5:
            behind = (frame - dot) % 8
            light = 1.0 if behind == 0 else max(0.25, 0.85 - 0.2 * behind)
            edge = min(1.0, 6.5 - d)
            return (255, 255, 255, int(255 * light * edge))
    return (0, 0, 0, 0)


png("spinner.png", 512, 64, spinner)
# The location details' pointer: a triangle pointing down at the entrance
# under the panel, and up for a panel below its entrance.
def pointer(up):
    def pixel(x, y):
        w, h = 32, 20
        depth = (h - 1 - y) if up else y
        half = (w / 2.0) * (1.0 - depth / (h - 1.0))
        inside = abs(x + 0.5 - w / 2.0) <= half
        return (120, 170, 255, 255) if inside else (0, 0, 0, 0)
    return pixel


png("location_arrow.png", 32, 20, pointer(False))
png("location_arrow_flip.png", 32, 20, pointer(True))


def disc(colour, rim, size):
    r = size / 2.0

    def pixel(x, y):
        d = ((x + 0.5 - r) ** 2 + (y + 0.5 - r) ** 2) ** 0.5
        if d > r:
            return (0, 0, 0, 0)
        return rim if d > r - 1.5 else colour
    return pixel


# The red badge on buttons, the soft-currency coin, a save slot's frame, the
# sign-in, leaderboard and achievements buttons.
png("notification.png", 10, 10, disc((220, 40, 40, 255), (255, 200, 200, 255), 10))
png("soft_curr.png", 12, 12, disc((240, 190, 40, 255), (150, 100, 10, 255), 12))
png("slot.png", 16, 16, box((24, 34, 52, 230), (80, 110, 150, 255), 2))
png("sign_in.png", 16, 16, box((40, 130, 70, 255), (170, 230, 180, 255), 2))
png("leaderboard.png", 16, 16,
    lambda x, y: (250, 220, 120, 255) if (3 <= x < 6 and y >= 8) or (6 <= x < 10 and y >= 4) or (10 <= x < 13 and y >= 10)
    else (0, 0, 0, 0))


def medal(x, y):
    """The achievements button: a gold medal on a ribbon."""
    ribbon = y < 7 and (abs(x - 5.5 - y * 0.3) < 1.6 or abs(x - 9.5 + y * 0.3) < 1.6)
    d = ((x - 7.5) ** 2 + (y - 10.5) ** 2) ** 0.5
    if d < 4.8:
        return (255, 225, 120, 255) if d < 2.6 else (220, 170, 50, 255)
    return (200, 60, 60, 255) if ribbon else (0, 0, 0, 0)


png("achievement.png", 16, 16, medal)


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


picture("soft_curr_hd", 32, 32, coin)
picture("assistant", 48, 64, assistant)


# The lessons of a level: a pointing finger (speed control by swipe), a
# mouse with its wheel lit (speed control by wheel) and a game pad.
def finger(x, y):
    # A rounded finger pointing up, its nail near the tip.
    w, h = 24, 40
    r = 8.0
    cx = (w - 1) / 2.0
    if y < r:
        inside = ((x - cx) ** 2 + (y - r) ** 2) ** 0.5 <= r
    else:
        inside = abs(x - cx) <= r
    if not inside:
        return (0, 0, 0, 0)
    edge = abs(x - cx) > r - 1.5 or (y < r and ((x - cx) ** 2 + (y - r) ** 2) ** 0.5 > r - 1.5)
    if edge:
        return (150, 110, 90, 255)
    nail = 3 <= y < 11 and abs(x - cx) < 4.5
    return (250, 225, 215, 255) if nail else (235, 190, 160, 255)


def mouse(x, y):
    w, h = 24, 40
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    d = ((x - cx) / 11.5) ** 2 + ((y - cy) / 19.5) ** 2
    if d > 1.0:
        return (0, 0, 0, 0)
    wheel = abs(x - cx) < 2 and 6 <= y < 15
    if wheel:
        return (255, 210, 80, 255)
    split = abs(x - cx) < 0.6 and y < 16
    rim = d > 0.8
    return (90, 110, 140, 255) if rim or split else (210, 215, 225, 255)


def gamepad(x, y):
    w, h = 96, 56
    # The body: a wide rounded bar with two grips below.
    body = (16 <= x < 80 and 8 <= y < 38) or ((x - 18) ** 2 + (y - 30) ** 2) ** 0.5 < 17 or \
        ((x - 77) ** 2 + (y - 30) ** 2) ** 0.5 < 17
    if not body:
        return (0, 0, 0, 0)
    stick = ((x - 30) ** 2 + (y - 34) ** 2) ** 0.5 < 6 or ((x - 60) ** 2 + (y - 34) ** 2) ** 0.5 < 6
    if stick:
        return (40, 44, 52, 255)
    buttons = {(74, 16): (90, 200, 90), (80, 22): (220, 80, 70), (68, 22): (80, 140, 230), (74, 28): (240, 200, 60)}
    for (bx, by), colour in buttons.items():
        if ((x - bx) ** 2 + (y - by) ** 2) ** 0.5 < 3:
            return colour + (255,)
    cross = (abs(x - 20) < 2 and 15 <= y < 28) or (abs(y - 21) < 2 and 14 <= x < 27)
    if cross:
        return (40, 44, 52, 255)
    return (120, 130, 150, 255)


picture("tutorial_finger", 24, 40, finger)
picture("tutorial_mouse", 24, 40, mouse)
picture("gamepad", 96, 56, gamepad)
