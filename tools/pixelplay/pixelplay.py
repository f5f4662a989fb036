#!/usr/bin/python3
"""Plays a new game's first four missions in a window as a new player would,
by what the screen shows and says and nothing else.

It starts the game on a new profile in a 1280x720 window of the X display in
DISPLAY, with the default options, and plays on from the splash: the menu's
"New game", the first battle, the hangar, the solar system's next mission, its
story and its start, and so on until the fourth battle (the first boss) is
won. Many times a second it reads the window's pixels (an X shared-memory
grab) and moves and clicks the mouse and presses keys through
the X server's test extension, as a hand would. It knows the game only by its
pictures and its words, and plays only as the lessons and the controls page
(Options, Controls) teach:

- the battle HUD is up while its two bars ("Hull", "Boost") show at the top
  left; a lesson that holds the battle shades them, and goes by its own
  close button (red, at its top right) once its words have come in;
- the target's health bar lies under the target, and its marker (corner
  brackets, in a dark halo) ahead of it where the shots must go, as the
  lesson on aiming says: white, red while the crosshair holds it, faint (at
  0.6 of its colour) beyond the guns' reach; every other enemy shows a red
  ring, or a red pointer toward one out of view;
- the crosshair, a grey ring in a dark halo near the middle (soft red while
  it holds the target), is where the guns point: it
  steers it onto the marker with the mouse (the farther from the middle, the
  harder the turn), holds the left button while the crosshair covers it and
  clicks the right one (a missile) at a target it holds; with no target it
  turns toward the nearest red mark, at the speed the battle starts at;
- off the battle HUD it reads the screen's words (Tesseract, on the window's
  bright pixels) and presses what a player would: "Click to continue", a
  result's "Continue" (a lost battle's "Retry"), the hangar's "System map",
  the solar system's "Mission N of M" mark, the mission's "Start", a bonus's
  "Collect", a request's "Later", an "OK"; a press that leaves the screen as
  it was (a hint holding it) is pressed again. A window whose button's word
  it cannot read (a line of the window's text over it) gets its button under
  the text, inside the window's frame. With nothing to press it presses
  Return, as for a lesson; the lesson on the throttle gets the turn of the
  wheel it asks for.

Every colour, place and shape it knows the screens by is in "The look" below:
a new look of the HUD is taught there.

Needs python3-numpy, python3-scipy, python3-xlib, python3-pil and
tesseract-ocr. Example (an X server and window manager of one's own, the
Release game):

    Xvfb :57 -screen 0 1920x1080x24 -nolisten tcp & DISPLAY=:57 openbox &
    DISPLAY=:57 tools/pixelplay/pixelplay.py --game build/bin/zorva \\
        --profile /tmp/pp-profile --log /tmp/pp.log --event-log /tmp/pp-events.log

It prints a line per battle: when the HUD first showed (the controls handed
over), when it read the win, the readings a second it made there and the
health bar's lowest reading, and the machine's load (uptime) at the end.
--event-log is passed to the game to record the run (the player never reads
it); tools/pixelplay/table.py makes the run's table from both afterwards.
"""
import argparse
import ctypes
import ctypes.util
import io
import os
import re
import signal
import subprocess
import sys
import time

import numpy as np
from scipy import ndimage
from Xlib import X, XK, display
from Xlib.ext import xtest

W, H = 1280, 720
CX, CY = W // 2, H // 2

# --- The window's pixels --------------------------------------------------

_x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
_xext = ctypes.cdll.LoadLibrary(ctypes.util.find_library('Xext'))
_libc = ctypes.CDLL(None, use_errno=True)


class _XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int),
                ('bitmap_unit', ctypes.c_int), ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int),
                ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int)]


class _XShmSegmentInfo(ctypes.Structure):
    _fields_ = [('shmseg', ctypes.c_ulong), ('shmid', ctypes.c_int), ('shmaddr', ctypes.c_void_p),
                ('readOnly', ctypes.c_int)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultVisual.restype = ctypes.c_void_p
_x11.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
_x11.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xext.XShmCreateImage.restype = ctypes.POINTER(_XImage)
_xext.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_void_p,
                                  ctypes.POINTER(_XShmSegmentInfo), ctypes.c_uint, ctypes.c_uint]
_xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XShmSegmentInfo)]
_xext.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XImage), ctypes.c_int,
                               ctypes.c_int, ctypes.c_ulong]
_libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
_libc.shmat.restype = ctypes.c_void_p
_libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
_libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]


class Screen:
    """The window's pixels through MIT-SHM: the X server writes them straight
    into memory this process maps. `grab` returns them as one 32-bit word a
    pixel (0x00RRGGBB), which one pass tests far faster than three bytes."""

    def __init__(self, window):
        self.d = _x11.XOpenDisplay(None)
        self.window = window
        screen = _x11.XDefaultScreen(self.d)
        self.info = _XShmSegmentInfo()
        self.image = _xext.XShmCreateImage(self.d, _x11.XDefaultVisual(self.d, screen),
                                           _x11.XDefaultDepth(self.d, screen), 2, None, ctypes.byref(self.info), W, H)
        i = self.image.contents
        self.info.shmid = _libc.shmget(0, i.bytes_per_line * i.height, 0o1600)  # private, created, ours only
        self.info.shmaddr = _libc.shmat(self.info.shmid, None, 0)
        i.data = self.info.shmaddr
        _xext.XShmAttach(self.d, ctypes.byref(self.info))
        _x11.XSync(self.d, 0)
        _libc.shmctl(self.info.shmid, 0, None)  # removed once both sides detach
        words = np.ctypeslib.as_array(ctypes.cast(self.info.shmaddr, ctypes.POINTER(ctypes.c_uint32)),
                                      shape=(i.height, i.bytes_per_line // 4))
        self.words = words[:, :W]

    def grab(self):
        if not _xext.XShmGetImage(self.d, self.window, self.image, 0, 0, 0xffffffff):
            return None
        return self.words & 0xFFFFFF


def channels(p):
    return ((p >> 16) & 0xFF).astype(np.int16), ((p >> 8) & 0xFF).astype(np.int16), (p & 0xFF).astype(np.int16)


# --- The look ---------------------------------------------------------------
# Every colour, place and shape the player knows the game's screens by. The
# tests below take the channels (0-255, as int16) of the pixels they look at.


class Look:
    # The battle HUD's health bar: light blue, at the top left; its fill runs
    # from HEALTH_X0 to HEALTH_X1 at full health. The boost bar below it, of
    # the same blue, stays full for a player who never boosts. The HUD is up
    # while both bars' left ends show.
    HEALTH_ROWS = slice(36, 42)
    BOOST_ROWS = slice(94, 100)
    HEALTH_X0, HEALTH_X1 = 16, 208
    BAR_END = 8

    @staticmethod
    def health_fill(r, g, b):
        return (b > 180) & (g > 140) & (r < 130)

    # The same fill under the shade of a lesson that holds the level (about
    # half as bright): the battle waits for the lesson's close button.
    @staticmethod
    def health_fill_shaded(r, g, b):
        return (b > 90) & (b < 150) & (g > 65) & (g < 120) & (r < 70)

    # Where the playing field's marks may be: away from the screen's edges (a
    # hit reddens them) and the top left's bars and objective panel.
    FIELD_TOP = 130
    FIELD_TOP_LEFT = (290, 360)  # rows, columns
    FIELD_MARGIN = 40

    # The target's health bar: a pure red fill (each channel's top three bits)
    # under a grey frame, wider than tall.
    TARGET_BAR_BITS, TARGET_BAR_RED = 0xE0E0E0, 0xE00000
    TARGET_BAR_MAX_HEIGHT = 14
    # How far from its target's bar the marker may stand (the aim-ahead point).
    MARKER_SEARCH = 170
    # The marker: corner brackets, a square outline of this size with
    # something in each corner and little inside.
    MARKER_SIZE = (12, 60)

    @staticmethod
    def marker_bright(r, g, b, grey, red):
        """White, or red while the crosshair holds the target: in reach."""
        lo = np.minimum(np.minimum(r, g), b)
        return (grey & (lo > 215)) | ((r > 200) & (g < 60) & (b < 60))

    @staticmethod
    def marker_faint(r, g, b, grey, red):
        """The faint look beyond the guns' reach: the marker's colour at 0.6
        over its dark halo, light grey or a duller red."""
        hi = np.maximum(np.maximum(r, g), b)
        lo = np.minimum(np.minimum(r, g), b)
        return (grey & (lo > 100) & (hi <= 215)) | (red & (r < 200))

    @staticmethod
    def grey(r, g, b):
        hi = np.maximum(np.maximum(r, g), b)
        lo = np.minimum(np.minimum(r, g), b)
        return hi - lo < 60

    @staticmethod
    def red(r, g, b):
        return (r > 60) & (3 * g < r) & (2 * b < r)

    # Enemies' rings and pointers: the HUD's red, small groups only (a hit
    # reddens the screen's edges in wide bands).
    @staticmethod
    def enemy_mark(r, g, b):
        return (r > 100) & (2 * r > 5 * g) & (2 * r > 5 * b)

    ENEMY_MARK_MAX = 40

    # A close button (a lesson that holds the level shows one at its top
    # right, a window at its corner): a rounded square of this red, of this
    # size, with a white cross inside.
    @staticmethod
    def close_red(r, g, b):
        return (r > 160) & (r < 240) & (g > 30) & (g < 100) & (b > 20) & (b < 90) & (2 * r > 5 * g)

    CLOSE_SIZE = (16, 44)

    # A window's frame (light blue lines) and its buttons' fill: where the
    # words on a window's button are not read (a line of its text over it),
    # the button under the text, inside the frame, is the one to press.
    @staticmethod
    def window_frame(r, g, b):
        return (abs(r - 120) < 16) & (abs(g - 170) < 16) & (b > 230)

    @staticmethod
    def window_button(r, g, b):
        return (abs(r - 60) < 8) & (abs(g - 90) < 8) & (abs(b - 140) < 8)

    WINDOW_BUTTON_SIZE = ((60, 320), (26, 90))  # width, height

    # The crosshair: a grey ring of this radius (inner, outer) within
    # CROSSHAIR_SEARCH pixels of the middle.
    CROSSHAIR_RING = (16.5, 21.5)
    CROSSHAIR_SEARCH = 240

    @staticmethod
    def crosshair_grey(r, g, b):
        hi = np.maximum(np.maximum(r, g), b)
        lo = np.minimum(np.minimum(r, g), b)
        return (lo > 130) & (hi - lo < 24)

    # The crosshair turns a soft red (not the marker's pure red) while it
    # holds the target.
    @staticmethod
    def crosshair_locked(r, g, b):
        return (r > 170) & (g > 45) & (g < 100) & (b > 40) & (b < 95) & (2 * r > 5 * g)

    # The screens' words: light text on darker panels and buttons (white,
    # pale yellow, the greyish yellow of "Click to continue").
    TEXT_LUMINANCE = 140

    # What a player presses, in order, and what tells a battle's end: whole
    # phrases, read without their spaces.
    PRESS = [r'click to continue', r'retry', r'continue', r'new game', r'start', r'.* mission \d+ of \d+ .*',
             r'system map', r'collect', r'later', r'ok']
    # The lesson on the throttle, which a turn of the wheel answers: toward
    # the player, to full speed, where the battle starts.
    WHEEL_LESSON = r'turn the mouse'
    WON = r'mission complete'
    HANGAR = r'system map'
    LOST = r'mission failed'

    # How far from the middle the hand moves the mouse at most: the hardest
    # turn it asks for.
    MOUSE_REACH = 250


# --- What the screen shows ------------------------------------------------

def hud_up(p):
    ends = slice(Look.HEALTH_X0, Look.HEALTH_X0 + Look.BAR_END)
    return all(Look.health_fill(*channels(p[rows, ends])).mean() > 0.8 for rows in (Look.HEALTH_ROWS, Look.BOOST_ROWS))


def hud_shaded(p):
    ends = slice(Look.HEALTH_X0, Look.HEALTH_X0 + Look.BAR_END)
    return all(Look.health_fill_shaded(*channels(p[rows, ends])).mean() > 0.8
               for rows in (Look.HEALTH_ROWS, Look.BOOST_ROWS))


def health(p):
    """The health bar's fill, 0 to 1: the rightmost column of its colour."""
    r, g, b = channels(p[Look.HEALTH_ROWS, Look.HEALTH_X0:Look.HEALTH_X1 + 8])
    filled = np.nonzero(Look.health_fill(r, g, b).mean(axis=0) > 0.5)[0]
    if len(filled) == 0:
        return 0.0
    return min(1.0, (filled[-1] + 1) / float(Look.HEALTH_X1 - Look.HEALTH_X0))


def clusters(mask):
    """Groups of set pixels joined across gaps of up to 8 pixels, on 4-pixel
    cells, largest first: (count, x0, y0, x1, y1)."""
    h, w = mask.shape
    ys, xs = np.nonzero(mask)
    if len(ys) == 0:
        return []
    ch, cw = (h + 3) // 4, (w + 3) // 4
    cells = np.bincount((ys // 4) * cw + xs // 4, minlength=ch * cw).reshape(ch, cw)
    joined = ndimage.binary_dilation(cells > 0, structure=np.ones((3, 3)))
    labels, n = ndimage.label(joined, structure=np.ones((3, 3)))
    if n == 0 or n > 600:
        return []
    counts = ndimage.sum(cells, labels, index=np.arange(1, n + 1))
    out = []
    for k, box in enumerate(ndimage.find_objects(labels)):
        if box is not None:
            cy, cx = box
            out.append((int(counts[k]), 4 * cx.start + 4, 4 * cy.start + 4, 4 * cx.stop - 5, 4 * cy.stop - 5))
    out.sort(reverse=True)
    return out


def field(mask):
    m = Look.FIELD_MARGIN
    mask[:Look.FIELD_TOP, :] = False
    mask[:Look.FIELD_TOP_LEFT[0], :Look.FIELD_TOP_LEFT[1]] = False
    mask[:, :m] = False
    mask[:, W - m:] = False
    mask[H - m:, :] = False
    return mask


def brackets(mask, x0, y0, x1, y1):
    """The marker's corner brackets in the cluster at (x0, y0, x1, y1): a
    square outline with something in each corner and little inside (a bolt's
    streak or a star fills two corners at most). Returns its centre or None."""
    bx, by = max(0, x0 - 5), max(0, y0 - 5)
    ys, xs = np.nonzero(mask[by:y1 + 6, bx:x1 + 6])
    if len(ys) < 16:
        return None
    x0, x1, y0, y1 = bx + xs.min(), bx + xs.max(), by + ys.min(), by + ys.max()
    w, h = x1 - x0 + 1, y1 - y0 + 1
    small, large = Look.MARKER_SIZE
    if not (small <= w <= large and small <= h <= large and abs(w - h) <= 14 and len(ys) <= 0.4 * w * h):
        return None
    box = mask[y0:y1 + 1, x0:x1 + 1]
    cw, ch = max(3, w // 4), max(3, h // 4)
    if not (box[:ch, :cw].any() and box[:ch, -cw:].any() and box[-ch:, :cw].any() and box[-ch:, -cw:].any()):
        return None
    if box[ch:-ch, cw:-cw].mean() > 0.25:
        return None
    return ((x0 + x1) / 2.0, (y0 + y1) / 2.0)


def read_target(p):
    """The target as the HUD marks it: (its health bar's centre, the marker's
    centre, whether the marker is red, whether it is solid), the first two
    None when not seen."""
    pure = field((p & Look.TARGET_BAR_BITS) == Look.TARGET_BAR_RED)
    bar = None
    locked = None
    for count, x0, y0, x1, y1 in clusters(pure):
        w, h = x1 - x0 + 1, y1 - y0 + 1
        if bar is None and h <= Look.TARGET_BAR_MAX_HEIGHT and w >= 1.5 * h and w >= 8:
            bar = (x0, y0, x1, y1)
        elif locked is None:
            locked = brackets(pure, x0, y0, x1, y1)
    if bar is None:
        return None, None, False, False
    centre = ((bar[0] + bar[2]) / 2.0, (bar[1] + bar[3]) / 2.0)
    if locked is not None:
        return centre, locked, True, True
    # The marker near its target: solid first, else faint.
    s = Look.MARKER_SEARCH
    X0, Y0 = int(max(0, centre[0] - s)), int(max(0, centre[1] - s))
    X1, Y1 = int(min(W, centre[0] + s)), int(min(H, centre[1] + s))
    r, g, b = channels(p[Y0:Y1, X0:X1])
    grey, red = Look.grey(r, g, b), Look.red(r, g, b)
    bright = Look.marker_bright(r, g, b, grey, red)
    faint = Look.marker_faint(r, g, b, grey, red)
    # Not the bar itself, nor its mid-grey frame and soft edge.
    bright[max(0, bar[1] - 1 - Y0):max(0, bar[3] + 2 - Y0), max(0, bar[0] - 1 - X0):max(0, bar[2] + 2 - X0)] = False
    faint[max(0, bar[1] - 6 - Y0):max(0, bar[3] + 7 - Y0), max(0, bar[0] - 8 - X0):max(0, bar[0] + 84 - X0)] = False
    for m, solid in ((bright, True), (faint, False)):
        full = np.zeros((H, W), dtype=bool)
        full[Y0:Y1, X0:X1] = m
        field(full)
        best = None
        for count, x0, y0, x1, y1 in clusters(full):
            c = brackets(full, x0, y0, x1, y1)
            if c is None:
                continue
            near = (slice(max(0, int(c[1]) - 12 - Y0), int(c[1]) + 13 - Y0),
                    slice(max(0, int(c[0]) - 12 - X0), int(c[0]) + 13 - X0))
            is_red = (red[near] & m[near]).sum() > (grey[near] & m[near]).sum()
            d = np.hypot(c[0] - centre[0], c[1] - centre[1])
            if best is None or d < best[0]:
                best = (d, c, is_red)
        if best is not None:
            return centre, best[1], best[2] and solid, solid
    return centre, None, False, False


def close_button(p):
    """A close button's centre, or None: a square of its red nearly full,
    with white (its cross) in the middle."""
    r, g, b = channels(p)
    mask = Look.close_red(r, g, b)
    small, large = Look.CLOSE_SIZE
    for count, x0, y0, x1, y1 in clusters(mask):
        w, h = x1 - x0 + 1, y1 - y0 + 1
        if not (small <= w <= large + 8 and small <= h <= large + 8 and abs(w - h) <= 6):
            continue
        ys, xs = np.nonzero(mask[y0:y1 + 1, x0:x1 + 1])
        if len(ys) == 0:
            continue
        x0, x1, y0, y1 = x0 + xs.min(), x0 + xs.max(), y0 + ys.min(), y0 + ys.max()
        w, h = x1 - x0 + 1, y1 - y0 + 1
        if not (small <= w <= large and small <= h <= large and abs(w - h) <= 3):
            continue
        cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
        cr, cg, cb = channels(p[cy - 2:cy + 3, cx - 2:cx + 3])
        if mask[y0:y1 + 1, x0:x1 + 1].mean() > 0.4 and (np.minimum(np.minimum(cr, cg), cb) > 200).mean() > 0.5:
            return (float(cx), float(cy))
    return None


def window_button(p):
    """The button inside a window's frame, below its text, when the frame
    shows: its centre, or None."""
    r, g, b = channels(p)
    frame = Look.window_frame(r, g, b)
    button = Look.window_button(r, g, b)
    (wmin, wmax), (hmin, hmax) = Look.WINDOW_BUTTON_SIZE
    for count, x0, y0, x1, y1 in clusters(button):
        ys, xs = np.nonzero(button[y0:y1 + 1, x0:x1 + 1])
        if len(ys) == 0:
            continue
        x0, x1, y0, y1 = x0 + xs.min(), x0 + xs.max(), y0 + ys.min(), y0 + ys.max()
        if not (wmin <= x1 - x0 + 1 <= wmax and hmin <= y1 - y0 + 1 <= hmax):
            continue
        # The frame's sides either side of it, reaching well above it (the
        # window's text lies there).
        rows = frame[max(0, y0 - 60):y1 + 1]
        left = rows[:, max(0, x0 - 400):x0].mean(axis=0)
        right = rows[:, x1 + 1:min(W, x1 + 400)].mean(axis=0)
        if len(left) and len(right) and left.max() > 0.9 and right.max() > 0.9:
            return ((x0 + x1) / 2.0, (y0 + y1) / 2.0)
    return None


def red_marks(p):
    """Enemies' rings and pointers; every other pixel: the strokes are wider
    than that."""
    m, top = Look.FIELD_MARGIN, Look.FIELD_TOP
    r, g, b = channels(p[top:H - m:2, m:W - m:2])
    most = Look.ENEMY_MARK_MAX
    return [(m + (x0 + x1), top + (y0 + y1)) for count, x0, y0, x1, y1 in clusters(Look.enemy_mark(r, g, b))
            if count >= 3 and x1 - x0 <= most and y1 - y0 <= most]


_RING = None


def crosshair(p):
    """The crosshair: where a ring of its grey (or its red, holding the
    target) is strongest near the middle."""
    global _RING
    s = Look.CROSSHAIR_SEARCH
    r, g, b = channels(p[CY - s:CY + s, CX - s:CX + s])
    grey = (Look.crosshair_grey(r, g, b) | Look.crosshair_locked(r, g, b)).astype(np.float32)
    if _RING is None:
        yy, xx = np.mgrid[0:64, 0:64]
        d = np.hypot(xx - 32, yy - 32)
        inner, outer = Look.CROSSHAIR_RING
        k = np.zeros_like(grey)
        # Empty inside and around, as its dark halo keeps it: a bolt's
        # bright streak or a lit hull fills those and scores below nothing.
        ring = (d > inner) & (d < outer)
        around = ((d < inner - 2.5) & (d > 4)) | ((d > outer + 2) & (d < outer + 8))
        k[:64, :64] = ring.astype(np.float32) - around
        _RING = np.conj(np.fft.fft2(np.roll(np.roll(k, -32, axis=0), -32, axis=1)))
    score = np.real(np.fft.ifft2(np.fft.fft2(grey) * _RING))
    y, x = np.unravel_index(np.argmax(score), score.shape)
    if score[y, x] < 25:
        return (CX, CY)
    return (float(x + CX - s), float(y + CY - s))


def read_words(p):
    """The screen's phrases as Tesseract reads them from its bright pixels
    (dark on light for it): [(lower-case words, box)]. Words of a line part
    where a gap wider than their height lies between them (two buttons side
    by side)."""
    from PIL import Image
    r, g, b = channels(p)
    light = (3 * r + 6 * g + b) > 10 * Look.TEXT_LUMINANCE
    out = io.BytesIO()
    Image.fromarray(np.where(light, 0, 255).astype(np.uint8)).save(out, format='PNG')
    env = dict(os.environ, OMP_THREAD_LIMIT='1')
    tsv = subprocess.run(['tesseract', 'stdin', 'stdout', '--psm', '11', 'tsv'], input=out.getvalue(),
                         capture_output=True, env=env).stdout.decode('utf-8', 'replace')
    lines = {}
    for row in tsv.splitlines()[1:]:
        f = row.split('\t')
        if len(f) < 12:
            continue
        word = re.sub(r'[^a-z0-9/]', '', f[11].lower())
        if word:
            x, y, w, h = (int(v) for v in f[6:10])
            lines.setdefault((f[2], f[3], f[4]), []).append((word, (x, y, x + w, y + h)))
    phrases = []
    for words in lines.values():
        words.sort(key=lambda wb: wb[1][0])
        for word, box in words:
            if phrases and phrases[-1][2] is words and box[0] - phrases[-1][1][2] < box[3] - box[1]:
                last = phrases[-1]
                phrases[-1] = (last[0] + [word], (min(last[1][0], box[0]), min(last[1][1], box[1]),
                                                   box[2], max(last[1][3], box[3])), words)
            else:
                phrases.append(([word], box, words))
    return [(words, box) for words, box, _ in phrases]


def find_words(phrases, pattern):
    """Where the screen says `pattern` (a regular expression, spaces left
    out) as a whole phrase, a button's or a label's: its centre, or None."""
    for words, box in phrases:
        if re.fullmatch(pattern.replace(' ', ''), ''.join(words)):
            return ((box[0] + box[2]) / 2.0, (box[1] + box[3]) / 2.0)
    return None


# --- The hand -------------------------------------------------------------

class Hand:
    """The mouse and keys through the X server's test extension."""

    def __init__(self, window_id):
        self.d = display.Display()
        window = self.d.create_resource_object('window', window_id)
        at = window.translate_coords(self.d.screen().root, 0, 0)
        self.origin = (-at.x, -at.y)
        self.down = False
        self.at = (CX, CY)

    def move(self, x, y):
        x = int(min(max(x, 20), W - 20))
        y = int(min(max(y, 20), H - 20))
        self.at = (x, y)
        xtest.fake_input(self.d, X.MotionNotify, x=self.origin[0] + x, y=self.origin[1] + y)
        self.d.sync()

    def press(self, button):
        xtest.fake_input(self.d, X.ButtonPress, button)
        xtest.fake_input(self.d, X.ButtonRelease, button)
        self.d.sync()

    def click(self, x, y):
        self.move(x, y)
        self.press(1)

    def fire(self, on):
        if on != self.down:
            xtest.fake_input(self.d, X.ButtonPress if on else X.ButtonRelease, 1)
            self.d.sync()
            self.down = on

    def wheel_toward(self):
        self.press(5)

    def missile(self):
        self.press(3)

    def key(self, name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()


def find_window(pid, timeout=120.0):
    """The game's window: named "Zorva" and owned by the process started."""
    d = display.Display()
    wm_pid = d.intern_atom('_NET_WM_PID')
    end = time.time() + timeout
    while time.time() < end:
        stack = [d.screen().root]
        while stack:
            w = stack.pop()
            try:
                name = w.get_wm_name()
                owner = w.get_full_property(wm_pid, X.AnyPropertyType)
                if name == 'Zorva' and owner is not None and owner.value[0] == pid:
                    geometry = w.get_geometry()
                    if (geometry.width, geometry.height) == (W, H):
                        return w.id
                stack.extend(w.query_tree().children)
            except Exception:
                pass
        time.sleep(0.5)
    sys.exit('pixelplay: the game opened no 1280x720 window')


# --- The play ---------------------------------------------------------------

# How the hand steers: the mouse as far from the middle as the crosshair
# is from the marker, times STEER_GAIN, and further the way the marker
# slides (STEER_LEAD seconds of it), and by the gap it has kept seeing
# (STEER_HOLD a second of it): the farther, the harder the turn, as
# the lesson says, easing off as the crosshair comes onto the marker. Toward
# an enemy's mark it moves much faster. It holds the left button while the
# crosshair is within FIRE_RADIUS of the marker, the shots sweeping across
# it as the ship turns.
STEER_GAIN, STEER_LEAD, STEER_HOLD = 1.5, 0.1, 1.5
FOLLOW_RATE = 20.0
POINTER_FROM = 150
HAND_TOP_SPEED = 4.0 * H  # pixels a second
FIRE_RADIUS = 0.2 * H
MISSILE_HOLD, MISSILE_EVERY = 0.5, 4.0
READINGS_A_SECOND = 30
# The words are read at most this often (Tesseract takes a good part of it).
SCREEN_READ_EVERY = 1.0


def share(rate, seconds):
    """The share of the way left that a hand closing at `rate` a second
    covers in `seconds`, at any reading rate."""
    return 1.0 - np.exp(-rate * seconds) if seconds > 0 else 0.0


class Pilot:
    """A battle's hand on the mouse, from the controls' handover on."""

    def __init__(self, hand, t):
        self.hand = hand
        self.at = np.array([CX, CY], dtype=float)
        self.held = np.zeros(2)
        self.last = t
        self.marker = None
        self.held_since = None
        self.last_missile = 0.0

    def step(self, p, t, log):
        hand = self.hand
        seconds = min(0.5, t - self.last)
        self.last = t
        cross = np.array(crosshair(p))
        bar, marker, locked, solid = read_target(p)
        if marker is None and bar is not None:
            marker = (bar[0], bar[1] - 12)  # the target itself, above its bar
        if marker is not None:
            marker = np.array(marker)
            slide = (marker - self.marker) / seconds if self.marker is not None and seconds > 0 else 0.0
            # A target that keeps sliding one way needs a turn held: the gap
            # the hand has seen so far adds to it.
            self.held += STEER_HOLD * seconds * (marker - cross)
            off = np.hypot(*self.held)
            if off > Look.MOUSE_REACH:
                self.held *= Look.MOUSE_REACH / off
            move = np.array([CX, CY]) + STEER_GAIN * (marker - cross) + STEER_LEAD * slide + self.held - self.at
            gap = np.hypot(*(marker - cross))
        else:
            gap = None
            self.held = np.zeros(2)
            goal = np.array([CX, CY + Look.MOUSE_REACH], dtype=float)  # circle to look for them
            marks = red_marks(p)
            if marks:
                # Onto the mark nearest the pointer; toward one far out (a
                # pointer to an enemy out of view) as hard as the ship turns.
                goal = np.array(min(marks, key=lambda m: np.hypot(m[0] - self.at[0], m[1] - self.at[1])), float)
                off = goal - (CX, CY)
                if np.hypot(*off) > POINTER_FROM:
                    goal = (CX, CY) + off * Look.MOUSE_REACH / np.hypot(*off)
            move = share(FOLLOW_RATE, seconds) * (goal - self.at)
        self.marker = marker
        length = np.hypot(*move)
        if length > HAND_TOP_SPEED * seconds:
            move *= HAND_TOP_SPEED * seconds / length
        self.at += move
        off = self.at - (CX, CY)
        if np.hypot(*off) > Look.MOUSE_REACH:
            self.at = (CX, CY) + off * Look.MOUSE_REACH / np.hypot(*off)
        hand.move(*self.at)
        on = locked or (gap is not None and gap < FIRE_RADIUS)
        near = on or (gap is not None and gap < 2 * FIRE_RADIUS and hand.down)
        hand.fire(near)
        if locked:
            self.held_since = self.held_since or t
            if t - self.held_since > MISSILE_HOLD and t - self.last_missile > MISSILE_EVERY:
                hand.missile()
                self.last_missile = t
        else:
            self.held_since = None
        log.write('%.2f bar=%s marker=%s locked=%d solid=%d cross=%.0f,%.0f mouse=%d,%d fire=%d\n' % (
            t, bar and '%.0f,%.0f' % bar, marker is not None and '%.0f,%.0f' % tuple(marker), locked, solid,
            cross[0], cross[1], hand.at[0], hand.at[1], hand.down))


class Battle:
    def __init__(self, number, handover):
        self.number = number
        self.handover = handover
        self.end = None
        self.won = False
        self.readings = 0
        self.last_up = handover
        self.lowest_health = 1.0

    def line(self, start):
        span = max(1e-3, self.last_up - self.handover)
        outcome = 'won' if self.won else ('lost' if self.end else 'not over')
        took = '%.1f s' % (self.end - self.handover) if self.end else '-'
        return 'battle %d: controls at %.1f s, %s %s after; %.1f readings a second; health at least %.0f%%; ' \
            'load %s' % (self.number, self.handover - start, outcome, took, self.readings / span,
                         100 * self.lowest_health, load())


def load():
    """The machine's load average over the last minute, as uptime tells it."""
    with open('/proc/loadavg') as f:
        return f.read().split()[0]


def snapshot(p, path):
    from PIL import Image
    rgb = np.stack([(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF], axis=-1).astype(np.uint8)
    Image.fromarray(rgb).save(path)


def play(screen, hand, log, seconds, snapshots, wins_wanted, report):
    start = time.time()
    last_read = last_snapshot = 0.0
    battles = []
    battle = pilot = None
    was_up = None
    wins = 0
    said_before = None
    unpressed = 0
    # A battle still open when the time is up or the player is stopped is told too.
    try:
        while time.time() - start < seconds and wins < wins_wanted:
            t0 = time.time()
            p = screen.grab()
            if p is None:
                break
            if snapshots and t0 - last_snapshot > 2.0:
                snapshot(p, os.path.join(snapshots, '%06.1f.png' % (t0 - start)))
                last_snapshot = t0
            up = hud_up(p)
            if up != was_up:
                log.write('%.2f HUD %s\n' % (t0 - start, 'up' if up else 'gone'))
                was_up = up
            if up:
                if battle is None:
                    battle = Battle(len(battles) + 1, t0)
                    battles.append(battle)
                    pilot = Pilot(hand, t0 - start)
                unpressed = 0  # a lesson over the battle is new: read it first
                battle.readings += 1
                battle.last_up = t0
                battle.lowest_health = min(battle.lowest_health, health(p))
                pilot.step(p, t0 - start, log)
            elif t0 - last_read > SCREEN_READ_EVERY:
                hand.fire(False)
                lines = read_words(p)
                last_read = time.time()
                if snapshots:
                    snapshot(p, os.path.join(snapshots, '%06.1f-read.png' % (t0 - start)))
                said = ' | '.join(' '.join(words) for words, _ in lines)
                log.write('%.2f says: %s\n' % (t0 - start, said))
                # Won: the result says so, or (the result passed unread) the
                # hangar is back, which only a win leads to: a loss's result
                # is retried.
                won = find_words(lines, Look.WON) or find_words(lines, Look.HANGAR)
                if battle is not None and (won or find_words(lines, Look.LOST)):
                    # The HUD goes as the battle ends: its last reading.
                    battle.end = battle.last_up
                    battle.won = won is not None
                    wins += battle.won
                    report(battle.line(start))
                    battle = None
                    if wins >= wins_wanted:
                        break
                for pattern in Look.PRESS:
                    at = find_words(lines, pattern)
                    if at is not None:
                        log.write('%.2f press "%s" at %.0f,%.0f%s\n' % (
                            t0 - start, pattern, at[0], at[1], ' again' if said == said_before else ''))
                        hand.click(*at)
                        unpressed = 0
                        break
                else:
                    # A lesson that holds the battle under its shade goes by
                    # its own close button, once it has come in and been read;
                    # a lesson or a story panel: read, go on. A hint that holds
                    # the screen without a word to press goes at a click.
                    unpressed += 1
                    shaded = hud_shaded(p)
                    # Read twice alike: the lesson has come to rest.
                    close = close_button(p) if shaded and said and said == said_before else None
                    button = window_button(p) if not shaded and said else None
                    if button is not None:
                        # A window whose button's words were not read (its
                        # text runs over them): the button under the text.
                        log.write('%.2f press the window\'s button at %.0f,%.0f\n' % (t0 - start, button[0], button[1]))
                        hand.click(*button)
                    elif shaded and find_words(lines, Look.WHEEL_LESSON):
                        log.write('%.2f turn the wheel toward\n' % (t0 - start))
                        hand.wheel_toward()
                    elif close is not None:
                        log.write('%.2f press the lesson\'s close at %.0f,%.0f\n' % (t0 - start, close[0], close[1]))
                        hand.click(*close)
                    elif shaded and unpressed < 4:
                        pass  # the lesson still coming in
                    elif unpressed % 3 == 0:
                        hand.click(CX - 250, 150)
                    else:
                        hand.key('Return')
                said_before = said
            time.sleep(max(0.0, 1.0 / READINGS_A_SECOND - (time.time() - t0)))
    finally:
        hand.fire(False)
        if battle is not None:
            report(battle.line(start))
    return wins


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--game', default='build/bin/zorva')
    parser.add_argument('--profile', required=True, help='a folder for a new profile: new or empty')
    parser.add_argument('--log', default='/dev/stdout', help='each reading and what the hand did')
    parser.add_argument('--event-log', help="the game's event log, to record the run")
    parser.add_argument('--snapshots', help='a folder for a picture of the window every two seconds')
    parser.add_argument('--seconds', type=float, default=3600.0, help='give up after this long')
    parser.add_argument('--battles', type=int, default=4, help='stop once this many battles are won')
    parser.add_argument('--mission', help="start the game in this mission (the game's test option), "
                        'to tune the player on one battle')
    args = parser.parse_args()
    if os.path.exists(args.profile) and (not os.path.isdir(args.profile) or os.listdir(args.profile)):
        sys.exit('pixelplay: %s is not a new, empty folder: a new game needs a new profile' % args.profile)
    if args.snapshots:
        os.makedirs(args.snapshots, exist_ok=True)
    command = [args.game, '--size', '%dx%d' % (W, H), '--profile', args.profile]
    if args.event_log:
        command += ['--event-log', args.event_log]
    if args.mission:
        command += ['--mission', args.mission]
    game = subprocess.Popen(command, stdout=subprocess.DEVNULL)

    def report(line):
        print('pixelplay: ' + line, flush=True)

    # Stopped from outside, it stops the game it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit('pixelplay: stopped'))
    try:
        window = find_window(game.pid)
        screen = Screen(window)
        hand = Hand(window)
        time.sleep(3.0)
        with open(args.log, 'w', buffering=1) as log:
            wins = play(screen, hand, log, args.seconds, args.snapshots, 1 if args.mission else args.battles, report)
        report('%d battles won; load %s' % (wins, load()))
    finally:
        game.terminate()
        game.wait()


if __name__ == '__main__':
    main()
