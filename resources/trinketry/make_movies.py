#!/usr/bin/env python3
"""Writes the gift props' movies (made for this project) into Property/: run it in this folder.

Each movie is an animated GIF (the movie format of the movie control, see
standins/movieplayer/README.md) of 96 x 96 pixels: frames drawn from a few shapes, colour 0
see-through, each frame shown for FRAME_DELAY hundredths of a second."""
import math
import struct
from pathlib import Path

SIDE = 96
FRAMES = 12
FRAME_DELAY = 8  # 1/100 s

PALETTE = [
    (0, 0, 0),        # 0 see-through
    (255, 255, 255),  # 1 white
    (20, 20, 20),     # 2 black
    (220, 30, 40),    # 3 red
    (130, 20, 20),    # 4 dark red
    (250, 220, 40),   # 5 yellow
    (250, 140, 20),   # 6 orange
    (60, 170, 60),    # 7 green
    (150, 150, 150),  # 8 grey
    (60, 110, 220),   # 9 blue
    (150, 210, 250),  # 10 light blue
    (140, 90, 40),    # 11 brown
    (250, 160, 190),  # 12 pink
    (220, 180, 60),   # 13 gold
    (200, 200, 200),  # 14 light grey
    (170, 80, 200),   # 15 purple
]
CLEAR, WHITE, BLACK, RED, DARK_RED, YELLOW, ORANGE, GREEN, GREY, BLUE, LIGHT_BLUE, BROWN, PINK, GOLD, \
    LIGHT_GREY, PURPLE = range(16)


class Canvas:
    def __init__(self):
        self.pixels = bytearray(SIDE * SIDE)

    def put(self, x, y, colour):
        if 0 <= x < SIDE and 0 <= y < SIDE:
            self.pixels[y * SIDE + x] = colour

    def rect(self, left, top, right, bottom, colour):
        for y in range(int(top), int(bottom)):
            for x in range(int(left), int(right)):
                self.put(x, y, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        if rx <= 0 or ry <= 0:
            return
        for y in range(int(cy - ry), int(cy + ry) + 1):
            for x in range(int(cx - rx), int(cx + rx) + 1):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1:
                    self.put(x, y, colour)

    def circle(self, cx, cy, r, colour):
        self.ellipse(cx, cy, r, r, colour)

    def ring(self, cx, cy, outer, inner, colour):
        for y in range(int(cy - outer), int(cy + outer) + 1):
            for x in range(int(cx - outer), int(cx + outer) + 1):
                if inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer:
                    self.put(x, y, colour)

    def triangle(self, a, b, c, colour):
        def side(p, q, r):
            return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
        for y in range(int(min(a[1], b[1], c[1])), int(max(a[1], b[1], c[1])) + 1):
            for x in range(int(min(a[0], b[0], c[0])), int(max(a[0], b[0], c[0])) + 1):
                s1, s2, s3 = side(a, b, (x, y)), side(b, c, (x, y)), side(c, a, (x, y))
                if (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0):
                    self.put(x, y, colour)

    def star(self, cx, cy, outer, inner, colour, turn=0.0):
        points = []
        for i in range(10):
            r = outer if i % 2 == 0 else inner
            angle = turn + i * math.pi / 5
            points.append((cx + r * math.sin(angle), cy - r * math.cos(angle)))
        for i in range(10):
            self.triangle((cx, cy), points[i], points[(i + 1) % 10], colour)

    def heart(self, cx, cy, size, colour):
        self.circle(cx - size * 0.5, cy - size * 0.3, size * 0.55, colour)
        self.circle(cx + size * 0.5, cy - size * 0.3, size * 0.55, colour)
        self.triangle((cx - size * 1.02, cy - size * 0.1), (cx + size * 1.02, cy - size * 0.1), (cx, cy + size * 1.1),
                      colour)


def car(c, t):
    x = -40 + t * 130
    c.rect(x, 50, x + 44, 66, RED)
    c.rect(x + 10, 38, x + 32, 50, RED)
    c.rect(x + 13, 41, x + 29, 49, LIGHT_BLUE)
    c.circle(x + 10, 67, 6, BLACK)
    c.circle(x + 34, 67, 6, BLACK)


def egg(c, t):
    if t < 0.7:
        c.ellipse(48, 10 + t / 0.7 * 60, 10, 13, WHITE)
    else:
        spread = (t - 0.7) / 0.3
        c.ellipse(48, 80, 14 + spread * 24, 5 + spread * 3, WHITE)
        c.circle(48, 79, 7 + spread * 3, YELLOW)


def clap(c, t):
    gap = 30 * abs(math.cos(t * 2 * math.pi))
    c.rect(48 - gap - 16, 30, 48 - gap, 66, PINK)
    c.rect(48 + gap, 30, 48 + gap + 16, 66, PINK)
    if gap < 8:
        for i in range(6):
            angle = i * math.pi / 3
            c.circle(48 + 34 * math.cos(angle), 48 + 34 * math.sin(angle), 3, YELLOW)


def kiss(c, t):
    c.heart(48, 46, 8 + 22 * math.sin(t * math.pi / 2), RED)


def beer(c, t):
    c.rect(24, 20, 64, 80, LIGHT_GREY)
    c.ring(68, 50, 14, 8, LIGHT_GREY)
    level = 78 - t * 52
    c.rect(27, level, 61, 77, GOLD)
    c.ellipse(44, level, 18, 5, WHITE)


def cake(c, t):
    c.rect(18, 56, 78, 80, BROWN)
    c.rect(18, 50, 78, 58, PINK)
    c.rect(46, 30, 50, 50, WHITE)
    flicker = 2 * math.sin(t * 6 * math.pi)
    c.ellipse(48 + flicker, 24, 4, 7, ORANGE)
    c.ellipse(48 + flicker, 26, 2, 4, YELLOW)


def ring(c, t):
    c.ring(48, 58, 22, 16, GOLD)
    c.triangle((36, 38), (60, 38), (48, 52), LIGHT_BLUE)
    c.rect(38, 32, 58, 38, LIGHT_BLUE)
    c.star(48 + 24 * math.cos(t * 2 * math.pi), 30 + 10 * math.sin(t * 2 * math.pi), 7, 3, WHITE)


def beat(c, t):
    c.star(48, 48, 12 + 30 * t, 6 + 14 * t, YELLOW, turn=t)
    c.circle(48, 48, 4 + 12 * t, RED)


def bomb(c, t):
    if t < 0.6:
        c.circle(44, 56, 22, BLACK)
        fuse = 24 * (1 - t / 0.6)
        c.rect(58, 30 - fuse, 62, 34, BROWN)
        c.star(60, 28 - fuse, 6, 3, ORANGE, turn=t * 9)
    else:
        grow = (t - 0.6) / 0.4
        c.circle(48, 50, 14 + 30 * grow, ORANGE)
        c.circle(48, 50, 8 + 20 * grow, YELLOW)


def smoke(c, t):
    c.rect(16, 70, 64, 76, WHITE)
    c.rect(64, 70, 70, 76, ORANGE)
    for i in range(3):
        rise = (t + i / 3) % 1
        c.circle(68 + 6 * math.sin(rise * 6), 64 - rise * 56, 4 + rise * 8, GREY)


def villa(c, t):
    lift = (1 - t) * 60
    c.rect(20, 44 + lift, 76, 84 + lift, LIGHT_GREY)
    c.triangle((14, 46 + lift), (82, 46 + lift), (48, 14 + lift), RED)
    c.rect(42, 62 + lift, 54, 84 + lift, BROWN)
    c.rect(26, 54 + lift, 36, 64 + lift, BLUE)
    c.rect(60, 54 + lift, 70, 64 + lift, BLUE)


def brick(c, t):
    x = 6 + t * 70
    y = 70 - math.sin(t * math.pi) * 50
    c.rect(x, y, x + 24, y + 12, DARK_RED)
    c.rect(x + 1, y + 5, x + 23, y + 6, LIGHT_GREY)


def flower(c, t):
    c.rect(46, 50, 50, 90, GREEN)
    c.ellipse(38, 72, 8, 4, GREEN)
    opening = 4 + 14 * t
    for i in range(6):
        angle = i * math.pi / 3
        c.circle(48 + opening * math.cos(angle), 40 + opening * math.sin(angle), 4 + 5 * t, PINK)
    c.circle(48, 40, 6, YELLOW)


MOVIES = {
    "qiche.swf": car,
    "choudan.swf": egg,
    "guzhang.swf": clap,
    "xiangwen.swf": kiss,
    "pijiu.swf": beer,
    "dangao.swf": cake,
    "zuanjie.swf": ring,
    "baoda.swf": beat,
    "zhadan.swf": bomb,
    "xiangyan.swf": smoke,
    "bieshu.swf": villa,
    "zhuantou.swf": brick,
    "xianhua.swf": flower,
}


def lzw(pixels, min_code_size):
    """GIF's LZW: codes of growing width, packed from the low bit, a clear code when the table is full."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    width, table, next_code = min_code_size + 1, {}, end + 1
    out, buffer, bits = bytearray(), 0, 0

    def emit(code):
        nonlocal buffer, bits
        buffer |= code << bits
        bits += width
        while bits >= 8:
            out.append(buffer & 0xFF)
            buffer >>= 8
            bits -= 8

    emit(clear)
    prefix = pixels[0]
    for p in pixels[1:]:
        key = (prefix, p)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix)
        if next_code >= 4095:
            emit(clear)
            table, next_code, width = {}, end + 1, min_code_size + 1
        else:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        prefix = p
    emit(prefix)
    emit(end)
    if bits:
        out.append(buffer & 0xFF)
    return bytes(out)


def sub_blocks(data):
    return b"".join(bytes((len(data[i:i + 255]),)) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"


def write_movie(path, draw):
    colour_bits = 4
    palette = b"".join(bytes(c) for c in PALETTE)
    out = b"GIF89a" + struct.pack("<HHBBB", SIDE, SIDE, 0x80 | (colour_bits - 1) << 4 | (colour_bits - 1), 0, 0)
    out += palette
    for i in range(FRAMES):
        canvas = Canvas()
        draw(canvas, i / (FRAMES - 1))
        # Graphic control: dispose to the background, colour 0 see-through.
        out += b"\x21\xF9\x04" + struct.pack("<BHB", 2 << 2 | 1, FRAME_DELAY, CLEAR) + b"\0"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIDE, SIDE, 0)
        out += bytes((colour_bits,)) + sub_blocks(lzw(bytes(canvas.pixels), colour_bits))
    out += b"\x3B"
    Path(path).write_bytes(out)


def main():
    folder = Path("Property")
    folder.mkdir(exist_ok=True)
    for name, draw in MOVIES.items():
        write_movie(folder / name, draw)


if __name__ == "__main__":
    main()
