#!/usr/bin/python3
"""Plays a new game's first battle in a window as a new player would, by what
the screen shows and nothing else.

It starts the game on a new profile in a 1280x720 window of the X display in
DISPLAY, clicks through the splash and the menu's "New game", and then, about
fifteen times a second, reads the window's pixels (an X shared-memory grab) and
moves and clicks the mouse and presses keys through the X server's test
extension, as a hand would. It knows the game only by its pictures:

- the battle HUD is up while the ship's light blue health bar shows at the top
  left; otherwise a story panel, a lesson or a result is on the screen, and it
  presses Return a little over once a second to read it and go on;
- the target's health bar (a pure red fill) lies under the target, and the
  target marker (corner brackets where the shots must go) near it: white, red
  while the crosshair holds it, dim beyond the guns' reach;
- the crosshair, a grey ring near the middle;
- every other enemy's red ring, or the red pointer toward one out of view.

With a marker in view it steers the crosshair onto it and holds the left button
while the crosshair covers it; with only the bar, it steers onto the target;
otherwise it turns toward the red mark nearest the middle, or circles to find
one. Once the battle HUD has come and gone for good (the results, the hangar)
it lets the game go and prints what it measured.

Needs python3-numpy, python3-scipy and python3-xlib (python3-pil for
--snapshots). Example (an X server of one's own, the Release game):

    Xvfb :20 -screen 0 1920x1080x24 &
    DISPLAY=:20 tools/pixelplay/pixelplay.py --game build/bin/zorva \\
        --profile /tmp/pp-profile --log /tmp/pp.log --event-log /tmp/pp-events.log

--event-log is passed to the game to record the run (the player never reads
it); the battle's time from the end of its intro to the win is then
`trigger onIntroCompleted` to `trigger wonMission` there.
"""
import argparse
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

import numpy as np
from scipy import ndimage
from Xlib import X, XK, display
from Xlib.ext import xtest

W, H = 1280, 720
CX, CY = W // 2, H // 2
READINGS_A_SECOND = 16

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


# --- What the screen shows ------------------------------------------------

def hud_up(p):
    # The battle HUD's health bar: light blue, at the top left.
    r, g, b = channels(p[36:42, 20:200])
    return ((b > 180) & (g > 140) & (r < 130)).mean() > 0.6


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
    # Away from the screen's edges (a hit reddens them) and the top left's
    # bars and objective panel.
    mask[:130, :] = False
    mask[:290, :360] = False
    mask[:, :40] = False
    mask[:, W - 40:] = False
    mask[H - 40:, :] = False
    return mask


def brackets(mask, x0, y0, x1, y1):
    """The marker's corner brackets in the cluster at (x0, y0, x1, y1): a
    square outline 12 to 60 pixels across with something in each corner and
    little inside (a bolt's streak or a star fills two corners at most).
    Returns its centre or None."""
    bx, by = max(0, x0 - 5), max(0, y0 - 5)
    ys, xs = np.nonzero(mask[by:y1 + 6, bx:x1 + 6])
    if len(ys) < 16:
        return None
    x0, x1, y0, y1 = bx + xs.min(), bx + xs.max(), by + ys.min(), by + ys.max()
    w, h = x1 - x0 + 1, y1 - y0 + 1
    if not (12 <= w <= 60 and 12 <= h <= 60 and abs(w - h) <= 14 and len(ys) <= 0.4 * w * h):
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
    centre, whether the marker is red), the first two None when not seen."""
    pure = field((p & 0xE0E0E0) == 0xE00000)
    bar = None
    locked = None
    for count, x0, y0, x1, y1 in clusters(pure):
        w, h = x1 - x0 + 1, y1 - y0 + 1
        if bar is None and h <= 14 and w >= 1.5 * h and w >= 8:
            bar = (x0, y0, x1, y1)
        elif locked is None:
            locked = brackets(pure, x0, y0, x1, y1)
    if bar is None:
        return None, None, False
    centre = ((bar[0] + bar[2]) / 2.0, (bar[1] + bar[3]) / 2.0)
    if locked is not None:
        return centre, locked, True
    # The marker near its target: bright white or red first, else dim.
    X0, Y0 = int(max(0, centre[0] - 170)), int(max(0, centre[1] - 170))
    X1, Y1 = int(min(W, centre[0] + 170)), int(min(H, centre[1] + 170))
    r, g, b = channels(p[Y0:Y1, X0:X1])
    hi = np.maximum(np.maximum(r, g), b)
    lo = np.minimum(np.minimum(r, g), b)
    grey = hi - lo < 60
    red = (r > 60) & (3 * g < r) & (2 * b < r)
    bright = (grey & (lo > 215)) | ((r > 200) & (g < 60) & (b < 60))
    # Dim: not the bar's mid-grey frame and its soft edge.
    dim = (grey & (lo > 60) & (hi < 140)) | (red & (r < 200))
    bright[max(0, bar[1] - 1 - Y0):max(0, bar[3] + 2 - Y0), max(0, bar[0] - 1 - X0):max(0, bar[2] + 2 - X0)] = False
    dim[max(0, bar[1] - 6 - Y0):max(0, bar[3] + 7 - Y0), max(0, bar[0] - 8 - X0):max(0, bar[0] + 84 - X0)] = False
    for m in (bright, dim):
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
            return centre, best[1], best[2]
    return centre, None, False


def red_marks(p):
    """Enemies' rings and pointers: the HUD's red, or its dim look beyond the
    guns' reach; small groups only (a hit reddens the screen's edges in wide
    bands). Every other pixel: the strokes are wider than that."""
    r, g, b = channels(p[130:H - 40:2, 40:W - 40:2])
    m = (r > 100) & (2 * r > 5 * g) & (2 * r > 5 * b)
    return [(40 + (x0 + x1), 130 + (y0 + y1)) for count, x0, y0, x1, y1 in clusters(m)
            if count >= 3 and x1 - x0 <= 40 and y1 - y0 <= 40]


def _ring(size=48):
    yy, xx = np.mgrid[0:size, 0:size]
    d = np.hypot(xx - size // 2, yy - size // 2)
    k = ((d > 16.5) & (d < 21.5)).astype(np.float32)
    k -= 0.25 * ((d < 14) & (d > 4))  # empty inside
    return k


_RING = None


def crosshair(p):
    """The crosshair: a grey ring some 19 pixels in radius, found where a ring
    of grey pixels is strongest within 160 pixels of the middle."""
    global _RING
    r, g, b = channels(p[CY - 160:CY + 160, CX - 160:CX + 160])
    hi = np.maximum(np.maximum(r, g), b)
    lo = np.minimum(np.minimum(r, g), b)
    grey = ((lo > 130) & (hi - lo < 24)).astype(np.float32)
    if _RING is None:
        k = np.zeros_like(grey)
        k[:48, :48] = _ring()
        _RING = np.conj(np.fft.fft2(np.roll(np.roll(k, -24, axis=0), -24, axis=1)))
    score = np.real(np.fft.ifft2(np.fft.fft2(grey) * _RING))
    y, x = np.unravel_index(np.argmax(score), score.shape)
    if score[y, x] < 25:
        return (CX, CY)
    return (float(x + CX - 160), float(y + CY - 160))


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

    def click(self, x, y):
        self.move(x, y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()

    def fire(self, on):
        if on != self.down:
            xtest.fake_input(self.d, X.ButtonPress if on else X.ButtonRelease, 1)
            self.d.sync()
            self.down = on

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

def play(screen, hand, log, seconds, snapshots):
    start = time.time()
    last_key = last_snapshot = 0.0
    was_up = None
    changed = start
    readings = battle_readings = 0
    first_up = last_up = None
    while time.time() - start < seconds:
        t0 = time.time()
        p = screen.grab()
        if p is None:
            break
        readings += 1
        if snapshots and t0 - last_snapshot > 2.0:
            from PIL import Image
            rgb = np.stack([(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF], axis=-1).astype(np.uint8)
            Image.fromarray(rgb).save(os.path.join(snapshots, '%06.1f.png' % (t0 - start)))
            last_snapshot = t0
        up = hud_up(p)
        if up != was_up:
            log.write('%.2f HUD %s\n' % (t0 - start, 'up' if up else 'gone'))
            was_up, changed = up, t0
        if up:
            battle_readings += 1
            first_up = first_up or t0
            last_up = t0
        elif first_up is not None and t0 - changed > 12.0:
            break  # the battle is over: its results, the hangar
        if not up:
            hand.fire(False)
            # A story panel, a lesson or a result: read it, go on.
            if t0 - last_key > 1.2:
                hand.key('Return')
                last_key = t0
        else:
            cross = crosshair(p)
            bar, marker, locked = read_target(p)
            if marker is None and bar is not None:
                marker = (bar[0], bar[1] - 12)  # the target itself, above its bar
            if marker is not None:
                # Toward the marker, and further the way the crosshair still
                # has to go to cover it.
                ex, ey = marker[0] - CX, marker[1] - CY
                fx, fy = marker[0] - cross[0], marker[1] - cross[1]
                hand.move(CX + 1.2 * ex + 0.8 * fx, CY + 1.2 * ey + 0.8 * fy)
                hand.fire(locked or np.hypot(fx, fy) < 45)
            else:
                hand.fire(False)
                marks = red_marks(p)
                if marks:
                    # Turn toward the mark nearest the middle.
                    tx, ty = min(marks, key=lambda m: np.hypot(m[0] - CX, m[1] - CY))
                    d = max(1.0, np.hypot(tx - CX, ty - CY))
                    reach = min(200.0, 30.0 + 0.8 * d)
                    hand.move(CX + (tx - CX) / d * reach, CY + (ty - CY) / d * reach)
                else:
                    hand.move(CX + 200, CY)  # circle to look for them
            log.write('%.2f bar=%s marker=%s locked=%d cross=%.0f,%.0f mouse=%d,%d took=%.0fms\n' % (
                t0 - start, bar and '%.0f,%.0f' % bar, marker and '%.0f,%.0f' % marker, locked, cross[0],
                cross[1], hand.at[0], hand.at[1], 1000 * (time.time() - t0)))
        time.sleep(max(0.0, 1.0 / READINGS_A_SECOND - (time.time() - t0)))
    hand.fire(False)
    if first_up is None:
        return 'no battle HUD seen in %.0f s' % (time.time() - start)
    span = max(1e-3, last_up - first_up)
    return 'battle HUD from %.1f s to %.1f s (%.1f s); %d readings there, %.1f a second' % (
        first_up - start, last_up - start, span, battle_readings, battle_readings / span)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--game', default='build/bin/zorva')
    parser.add_argument('--profile', required=True, help='a folder for a new profile: new or empty')
    parser.add_argument('--log', default='/dev/stdout', help='each reading and what the hand did')
    parser.add_argument('--event-log', help="the game's event log, to record the run")
    parser.add_argument('--snapshots', help='a folder for a picture of the window every two seconds')
    parser.add_argument('--seconds', type=float, default=400.0, help='give up after this long')
    args = parser.parse_args()
    if os.path.exists(args.profile) and (not os.path.isdir(args.profile) or os.listdir(args.profile)):
        sys.exit('pixelplay: %s is not a new, empty folder: a new game needs a new profile' % args.profile)
    if args.snapshots:
        os.makedirs(args.snapshots, exist_ok=True)
    command = [args.game, '--size', '%dx%d' % (W, H), '--profile', args.profile]
    if args.event_log:
        command += ['--event-log', args.event_log]
    game = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    try:
        window = find_window(game.pid)
        screen = Screen(window)
        hand = Hand(window)
        time.sleep(5.0)
        hand.click(CX, 500)  # the splash: "Click to continue"
        time.sleep(3.0)
        hand.click(CX, 388)  # the menu's "New game"
        time.sleep(1.0)
        with open(args.log, 'w', buffering=1) as log:
            summary = play(screen, hand, log, args.seconds, args.snapshots)
            log.write(summary + '\n')
        print('pixelplay: ' + summary)
    finally:
        game.terminate()
        game.wait()


if __name__ == '__main__':
    main()
