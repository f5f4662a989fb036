"""The one PNG writer of the sample data's picture scripts.

Pictures are 8-bit RGBA (or RGB with `channels=3`), unfiltered and packed at
zlib's level 9, so a script run again over unchanged shapes writes the same
bytes. Only the standard library is used.
"""
import struct
import zlib


def encode(width, height, pixel, channels=4):
    """The PNG file of a picture whose pixel(x, y) gives `channels` values
    from 0 to 255."""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 6 if channels == 4 else 2
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def write(path, width, height, pixel, channels=4):
    with open(path, "wb") as f:
        f.write(encode(width, height, pixel, channels))


def clamped(pixel):
    """pixel(x, y) with each value cut to a whole number from 0 to 255."""
    return lambda x, y: tuple(max(0, min(255, int(c))) for c in pixel(x, y))


def premultiplied(pixel):
    """pixel(x, y) cut to 0..255 with its colour multiplied by its alpha, so
    a transparent texel adds nothing to what it is drawn over."""
    def texel(x, y):
        r, g, b, a = clamped(pixel)(x, y)
        return (r * a // 255, g * a // 255, b * a // 255, a)
    return texel
