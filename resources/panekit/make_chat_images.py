#!/usr/bin/env python3
"""Writes the chat log's pictures (made for this project): run it in this folder.

- The icons of the chat lines, 24-bit bitmaps on magenta (255, 0, 255), the transparent key:
  system, prompt and notice lines, the small and the big loudspeaker.
- The hand cursor of the emoticon picker (a PNG; its hot spot is given in resources.txt).
- expression/: the emoticons, animated GIFs of 24 x 24 (000.GIF ...), and Expression.INI with
  their codes (GBK), Chinese, English and pinyin."""
import struct
import zlib
from pathlib import Path

KEY = (255, 0, 255)
HERE = Path(__file__).resolve().parent


def bmp24(path, width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(height)):
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width)))
        rows += row + b"\0" * (stride - width * 3)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    (HERE / path).write_bytes(header + info + rows)


def png_rgba(path, width, height, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    (HERE / path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw)) +
                              chunk(b"IEND", b""))


def inside_disc(x, y, cx, cy, r):
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


# ---- the line icons, 16 x 16 (the big loudspeaker 20 x 16) ----

GLYPH_BANG = ["..##..", "..##..", "..##..", "..##..", "..##..", "......", "..##..", "..##.."]


def glyph_at(glyph, x, y, left, top):
    gy, gx = y - top, x - left
    return 0 <= gy < len(glyph) and 0 <= gx < len(glyph[0]) and glyph[gy][gx] == "#"


def system_icon(x, y):
    if glyph_at(GLYPH_BANG, x, y, 5, 4):
        return (255, 255, 255)
    if inside_disc(x, y, 8, 8, 7.5):
        return (200, 30, 30) if inside_disc(x, y, 8, 8, 6.5) else (130, 10, 10)
    return KEY


def prompt_icon(x, y):
    # A triangle pointing up, its tip at the top.
    half = (y + 1) * 7.5 / 15
    if y >= 1 and abs(x + 0.5 - 8) <= half:
        if glyph_at(GLYPH_BANG, x, y, 5, 6):
            return (60, 40, 0)
        return (250, 170, 20) if abs(x + 0.5 - 8) <= half - 1.2 and y < 15 else (170, 100, 0)
    return KEY


def affiche_icon(x, y):
    # A notice board: a blue frame, white paper, lines of text.
    if 1 <= x <= 14 and 2 <= y <= 13:
        if x in (1, 14) or y in (2, 13):
            return (20, 80, 170)
        if y in (5, 8, 11) and 3 <= x <= 12:
            return (60, 60, 60)
        return (255, 255, 255)
    if y in (0, 1) and x in (4, 11):
        return (20, 80, 170)
    return KEY


def horn(width, height, body):
    cy = height / 2

    def pixel(x, y):
        dy = abs(y + 0.5 - cy)
        mouth = width - 2
        if x < 3:
            return body[1] if dy <= 2 else KEY  # the mouthpiece
        if x <= mouth:
            spread = 2 + (x - 3) * (cy - 2) / max(1, mouth - 3)
            if dy <= spread:
                return body[0] if dy <= spread - 1 else body[1]
            return KEY
        return (250, 210, 40) if dy <= cy - 2 and (x + y) % 2 == 0 else KEY  # the sound

    return pixel


# ---- the picker's hand cursor, 16 x 16, hot spot at the fingertip (5, 0) ----

HAND = [
    ".....##.........",
    "....#..#........",
    "....#..#........",
    "....#..#........",
    "....#..###......",
    "....#..#..###...",
    ".##.#..#..#..##.",
    "#..##..#..#..#.#",
    "#...#........#.#",
    ".#...........#.#",
    "..#............#",
    "..#...........#.",
    "...#..........#.",
    "....#........#..",
    ".....#.......#..",
    ".....#########..",
]


def hand(x, y):
    c = HAND[y][x]
    if c == "#":
        return (0, 0, 0, 255)
    row = HAND[y]
    if row.find("#") < x < row.rfind("#"):
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


# ---- the emoticons ----

SIDE = 24
PALETTE = [
    (255, 255, 255),  # 0 transparent
    (120, 70, 10),    # 1 outline
    (255, 214, 60),   # 2 face
    (30, 30, 30),     # 3 eyes
    (220, 40, 40),    # 4 red
    (70, 150, 240),   # 5 tears, blue
    (255, 150, 170),  # 6 blush
    (40, 150, 60),    # 7 leaf green
    (255, 255, 255),  # 8 white
    (150, 150, 150),  # 9 grey
]


class Canvas:
    def __init__(self):
        self.p = [[0] * SIDE for _ in range(SIDE)]

    def set(self, x, y, c):
        if 0 <= x < SIDE and 0 <= y < SIDE:
            self.p[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(SIDE):
            for x in range(SIDE):
                if inside_disc(x, y, cx, cy, r):
                    self.p[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def arc(self, cx, cy, r, c, lower=True, width=1.0):
        for y in range(SIDE):
            for x in range(SIDE):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if abs(d - r) <= width / 2 + 0.25 and ((y + 0.5 > cy) == lower):
                    self.p[y][x] = c


def face():
    cv = Canvas()
    cv.disc(12, 12, 11.5, 1)
    cv.disc(12, 12, 10.5, 2)
    return cv


def eyes(cv, closed=False, dy=0):
    for ex in (8, 15):
        if closed:
            cv.rect(ex - 1, 9 + dy, ex + 1, 9 + dy, 3)
        else:
            cv.rect(ex, 8 + dy, ex + 1, 10 + dy, 3)


def smile(cv, r=5.0, cy=13.0):
    cv.arc(12, cy, r, 3, lower=True, width=1.2)


def frown(cv):
    cv.arc(12, 20, 4.5, 3, lower=False, width=1.2)


def open_mouth(cv, r=3.0, cy=16.0):
    cv.disc(12, cy, r, 3)
    cv.disc(12, cy + 0.8, r - 1.2, 4)


def heart(cv, scale=1.0, colour=4):
    for y in range(SIDE):
        for x in range(SIDE):
            u = (x + 0.5 - 12) / (8 * scale)
            v = (12 - (y + 0.5)) / (8 * scale) + 0.25
            if (u * u + v * v - 0.35) ** 3 - u * u * v ** 3 <= 0:
                cv.p[y][x] = colour


def frames_smile():
    a, b = face(), face()
    eyes(a)
    smile(a)
    eyes(b)
    smile(b, r=5.5)
    b.disc(6, 14, 1.5, 6)
    b.disc(18, 14, 1.5, 6)
    return [(a, 60), (b, 40)]


def frames_laugh():
    a, b = face(), face()
    eyes(a, closed=True)
    open_mouth(a, 4, 15)
    eyes(b, closed=True, dy=-1)
    open_mouth(b, 4.5, 15)
    return [(a, 20), (b, 20)]


def frames_wink():
    a, b = face(), face()
    eyes(a)
    smile(a)
    b.rect(14, 9, 16, 9, 3)
    b.rect(8, 8, 9, 10, 3)
    smile(b)
    return [(a, 80), (b, 30)]


def frames_shy():
    a, b = face(), face()
    for cv, r in ((a, 1.5), (b, 2.5)):
        eyes(cv, closed=True)
        cv.disc(6, 13, r, 6)
        cv.disc(18, 13, r, 6)
        cv.rect(10, 17, 14, 17, 3)
    return [(a, 40), (b, 40)]


def frames_cry():
    out = []
    for drop in (11, 14, 17):
        cv = face()
        eyes(cv, closed=True)
        frown(cv)
        cv.rect(7, drop, 8, drop + 2, 5)
        cv.rect(15, drop, 16, drop + 2, 5)
        out.append((cv, 25))
    return out


def frames_angry():
    a, b = face(), face()
    for cv, colour in ((a, 2), (b, 4)):
        if colour == 4:
            cv.disc(12, 12, 10.5, 4)
        cv.rect(6, 6, 9, 6, 3)
        cv.rect(14, 6, 17, 6, 3)
        eyes(cv)
        frown(cv)
    return [(a, 40), (b, 40)]


def frames_shock():
    a, b = face(), face()
    for cv, r in ((a, 2.0), (b, 3.2)):
        cv.disc(8.5, 9, 2, 8)
        cv.disc(15.5, 9, 2, 8)
        cv.disc(8.5, 9, 1, 3)
        cv.disc(15.5, 9, 1, 3)
        cv.disc(12, 16.5, r, 3)
    return [(a, 40), (b, 40)]


def frames_cool():
    a, b = face(), face()
    for cv in (a, b):
        cv.rect(5, 8, 10, 10, 3)
        cv.rect(13, 8, 18, 10, 3)
        cv.rect(10, 8, 13, 8, 3)
        smile(cv)
    b.set(6, 8, 8)
    b.set(14, 8, 8)
    return [(a, 80), (b, 20)]


def frames_sleep():
    out = []
    for z in range(3):
        cv = face()
        eyes(cv, closed=True)
        cv.rect(10, 16, 13, 16, 3)
        for k in range(z + 1):
            x, y = 17 + k * 2, 5 - k * 2
            cv.rect(x, y, x + 1, y, 9)
        out.append((cv, 40))
    return out


def frames_question():
    a, b = face(), face()
    for cv, dx in ((a, 0), (b, 1)):
        eyes(cv)
        cv.rect(9, 16, 14, 16, 3)
        cv.rect(18 + dx, 2, 20 + dx, 2, 5)
        cv.rect(20 + dx, 3, 20 + dx, 4, 5)
        cv.rect(19 + dx, 5, 19 + dx, 6, 5)
        cv.set(19 + dx, 8, 5)
    return [(a, 50), (b, 50)]


def frames_bye():
    out = []
    for lift in (0, 2):
        cv = face()
        eyes(cv)
        smile(cv)
        cv.disc(20, 15 - lift, 3, 2)
        cv.arc(20, 15 - lift, 3, 1, lower=False)
        out.append((cv, 30))
    return out


def frames_heart():
    a, b = Canvas(), Canvas()
    heart(a, 1.0)
    heart(b, 1.2)
    return [(a, 30), (b, 30)]


def frames_rose():
    a, b = Canvas(), Canvas()
    for cv, r in ((a, 4.0), (b, 4.8)):
        cv.rect(11, 11, 12, 22, 7)
        cv.rect(13, 16, 15, 17, 7)
        cv.disc(12, 7, r, 4)
        cv.arc(12, 7, r - 1.5, 1, lower=True)
    return [(a, 50), (b, 50)]


def frames_clap():
    out = []
    for gap in (4, 1):
        cv = face()
        eyes(cv, closed=True)
        smile(cv)
        cv.rect(12 - gap - 3, 17, 12 - gap, 21, 2)
        cv.rect(12 + gap, 17, 12 + gap + 3, 21, 2)
        out.append((cv, 15))
    return out


def thumb(cv, dy=0):
    cv.rect(7, 11 + dy, 16, 20 + dy, 2)
    cv.rect(9, 4 + dy, 12, 11 + dy, 2)
    for y in range(11 + dy, 21 + dy, 3):
        cv.rect(7, y, 16, y, 1)


def frames_good():
    a, b = Canvas(), Canvas()
    thumb(a)
    thumb(b, dy=-2)
    return [(a, 40), (b, 40)]


def frames_shake():
    out = []
    for dy in (0, 2):
        cv = Canvas()
        cv.rect(2, 9 + dy, 11, 14 + dy, 2)
        cv.rect(12, 10 - dy, 21, 15 - dy, 6)
        out.append((cv, 25))
    return out


def frames_victory():
    a, b = Canvas(), Canvas()
    for cv, spread in ((a, 1), (b, 2)):
        cv.rect(8, 13, 16, 21, 2)
        for k in range(8):
            cv.rect(9 - k * spread // 3, 12 - k, 10 - k * spread // 3, 12 - k, 2)
            cv.rect(14 + k * spread // 3, 12 - k, 15 + k * spread // 3, 12 - k, 2)
    return [(a, 40), (b, 40)]


def frames_fight():
    a, b = face(), face()
    for cv, band in ((a, 4), (b, 4)):
        cv.rect(3, 4, 20, 5, band)
        eyes(cv)
        cv.rect(9, 16, 14, 17, 3)
    b.rect(20, 6, 22, 7, 4)
    return [(a, 30), (b, 30)]


def frames_daze():
    a, b = face(), face()
    for cv, px in ((a, 0), (b, 1)):
        cv.disc(8.5, 10, 2, 8)
        cv.disc(15.5, 10, 2, 8)
        cv.set(8 + px, 10, 3)
        cv.set(15 + px, 10, 3)
        cv.rect(10, 16, 13, 16, 3)
    return [(a, 60), (b, 60)]


def frames_tongue():
    a, b = face(), face()
    for cv, t in ((a, 2), (b, 4)):
        eyes(cv)
        cv.rect(8, 15, 15, 15, 3)
        cv.rect(11, 16, 13, 15 + t, 4)
    return [(a, 30), (b, 30)]


def frames_sad():
    a, b = face(), face()
    for cv, dy in ((a, 0), (b, 1)):
        eyes(cv, dy=dy)
        frown(cv)
    return [(a, 60), (b, 60)]


def frames_giggle():
    a, b = face(), face()
    for cv, dy in ((a, 0), (b, 1)):
        eyes(cv, closed=True, dy=dy)
        cv.rect(13, 15, 17, 18, 8)
        cv.rect(13, 15, 17, 15, 1)
        smile(cv, r=3.5, cy=13 + dy)
    return [(a, 25), (b, 25)]


def frames_cute():
    a, b = face(), face()
    for cv, r in ((a, 1.5), (b, 2.2)):
        cv.disc(8.5, 9.5, 2.2, 3)
        cv.disc(15.5, 9.5, 2.2, 3)
        cv.set(8, 8, 8)
        cv.set(15, 8, 8)
        cv.disc(6, 14, r, 6)
        cv.disc(18, 14, r, 6)
        smile(cv, r=2.5, cy=14)
    return [(a, 40), (b, 40)]


def frames_dizzy():
    out = []
    for k in range(3):
        cv = face()
        for ex in (8, 15):
            spots = [(ex - 1, 8), (ex + 1, 8), (ex + 1, 10), (ex - 1, 10)]
            for i, (x, y) in enumerate(spots):
                if i != k % 4:
                    cv.set(x, y, 3)
        cv.arc(12, 16, 2.5, 3, lower=(k % 2 == 0))
        out.append((cv, 20))
    return out


EMOTICONS = [
    ("微笑", "smile", "wx", frames_smile),
    ("大笑", "laugh", "dx", frames_laugh),
    ("眨眼", "wink", "zy", frames_wink),
    ("害羞", "shy", "hx", frames_shy),
    ("流泪", "cry", "ll", frames_cry),
    ("生气", "angry", "sq", frames_angry),
    ("惊讶", "shock", "jy", frames_shock),
    ("酷", "cool", "ku", frames_cool),
    ("睡觉", "sleep", "sj", frames_sleep),
    ("疑问", "what", "yw", frames_question),
    ("再见", "bye", "zj", frames_bye),
    ("爱心", "heart", "ax", frames_heart),
    ("玫瑰", "rose", "mg", frames_rose),
    ("鼓掌", "clap", "gz", frames_clap),
    ("强", "good", "qiang", frames_good),
    ("握手", "shake", "ws", frames_shake),
    ("胜利", "yeah", "sl", frames_victory),
    ("奋斗", "fight", "fd", frames_fight),
    ("发呆", "daze", "fdai", frames_daze),
    ("调皮", "tongue", "tp", frames_tongue),
    ("难过", "sad", "ng", frames_sad),
    ("偷笑", "giggle", "tx", frames_giggle),
    ("可爱", "cute", "ka", frames_cute),
    ("晕", "dizzy", "yun", frames_dizzy),
]


def lzw_codes(pixels):
    """Codes of 9 bits at a minimum code size of 8: every pixel its own code, a clear code often
    enough that the table never grows past 9 bits."""
    clear, end = 256, 257
    codes = [clear]
    for i, p in enumerate(pixels):
        if i and i % 200 == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    bits, nbits, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(path, frames):
    palette = PALETTE + [(0, 0, 0)] * (256 - len(PALETTE))
    data = b"GIF89a" + struct.pack("<HHBBB", SIDE, SIDE, 0xF7, 0, 0)
    data += b"".join(bytes(c) for c in palette)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for canvas, delay in frames:
        # Disposal 2 (back to the background), transparent index 0.
        data += b"\x21\xF9\x04" + bytes([0x09]) + struct.pack("<H", delay) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIDE, SIDE, 0)
        stream = lzw_codes([p for row in canvas.p for p in row])
        data += b"\x08"
        for i in range(0, len(stream), 255):
            block = stream[i:i + 255]
            data += bytes([len(block)]) + block
        data += b"\x00"
    data += b"\x3B"
    (HERE / path).write_bytes(data)


def expressions():
    folder = HERE / "expression"
    folder.mkdir(exist_ok=True)
    lines = ["; The emoticons: CNnnn, ENnnn and PYnnn are the codes of nnn.GIF, written after a slash.",
             "[Expression]"]
    for n, (cn, en, py, make) in enumerate(EMOTICONS):
        for code in (cn, en, py):
            if len(code.encode("gbk")) > 7:
                raise ValueError(f"code {code} is longer than 7 bytes")
        gif(f"expression/{n:03d}.GIF", make())
        lines += [f"CN{n:03d}={cn}", f"EN{n:03d}={en}", f"PY{n:03d}={py}"]
    (folder / "Expression.INI").write_bytes(("\r\n".join(lines) + "\r\n").encode("gbk"))


bmp24("line_system.bmp", 16, 16, system_icon)
bmp24("line_prompt.bmp", 16, 16, prompt_icon)
bmp24("line_affiche.bmp", 16, 16, affiche_icon)
bmp24("line_trumpet.bmp", 16, 16, horn(16, 16, ((90, 160, 230), (20, 80, 170))))
bmp24("line_typhon.bmp", 20, 16, horn(20, 16, ((240, 90, 60), (160, 30, 20))))
png_rgba("expression_hand.png", 16, 16, hand)
expressions()
