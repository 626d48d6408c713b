#!/usr/bin/env python3
"""Writes the pictures of Pictura's tests (made for this project): run it in this folder."""
import struct
import zlib
from pathlib import Path


def bmp24(path, width, height, pixel):
    """A bottom-up 24-bit BMP; pixel(x, y) gives (r, g, b) with y from the top."""
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(height)):
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width)))
        rows += row + b"\0" * (stride - width * 3)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    Path(path).write_bytes(head + info + rows)


def png_rgba(path, width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
                           + chunk(b"IEND", b""))


def gif_two_frames(path):
    """A 2x2 GIF89a of two frames (red, then green), each pixel its own LZW code after a clear."""
    palette = bytes((255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255))
    screen = b"GIF89a" + struct.pack("<HHBBB", 2, 2, 0x81, 0, 0) + palette

    def frame(index):
        codes = []
        for _ in range(4):
            codes += [4, index]
        codes.append(5)
        bits, count, data = 0, 0, bytearray()
        for code in codes:
            bits |= code << count
            count += 3
            while count >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                count -= 8
        if count:
            data.append(bits & 0xFF)
        control = bytes((0x21, 0xF9, 4, 0x04, 10, 0, 0, 0))
        image = b"," + struct.pack("<HHHHB", 0, 0, 2, 2, 0) + bytes((2, len(data))) + bytes(data) + b"\0"
        return control + image

    Path(path).write_bytes(screen + frame(0) + frame(1) + b";")


KEY = (255, 0, 255)


def keyed(x, y):
    """8x8: red left half, blue right half, a key-coloured column 3 and a key-coloured last row."""
    if x == 3 or y == 7:
        return KEY
    return (200, 0, 0) if x < 4 else (0, 0, 200)


bmp24("key.bmp", 8, 8, keyed)
bmp24("tile.bmp", 10, 10, lambda x, y: (x * 20 + 10, y * 20 + 10, 50))
png_rgba("alpha.png", 4, 4, lambda x, y: (200, 100, 0, (255, 128, 0, 255)[x]))
gif_two_frames("wink.gif")
bmp24("probe/key.bmp", 3, 3, lambda x, y: (0, 200, 0))
png_rgba("probe/alpha.png", 2, 2, lambda x, y: (0, 0, 200, 255))
