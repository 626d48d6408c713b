#!/usr/bin/env python3
"""Writes Chromeset's skin images (made for this project): run it in this folder.

Everything is drawn in blues around hue 203, the default skin hue, so the images look as meant
under the default skin colour and every other skin hue visibly recolours them. Magenta
(255, 0, 255) is the transparent key of the bitmaps."""
import colorsys
import struct
import zlib
from pathlib import Path

KEY = (255, 0, 255)


def hsv(hue, s, v):
    r, g, b = colorsys.hsv_to_rgb(hue / 360.0, s, v)
    return (round(r * 255), round(g * 255), round(b * 255))


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def bmp(path, width, height, pixel, bits=24):
    """A bottom-up BMP of 24 bits, or of 8 bits with the palette of the colours used."""
    rows = [[pixel(x, y) for x in range(width)] for y in range(height)]
    if bits == 8:
        palette = sorted({c for row in rows for c in row})
        if len(palette) > 256:
            raise ValueError(f"{path}: {len(palette)} colours do not fit a palette")
        index = {c: i for i, c in enumerate(palette)}
        stride = (width + 3) & ~3
        data = b"".join(bytes(index[c] for c in row) + b"\0" * (stride - width) for row in reversed(rows))
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + b"\0" * 4 * (256 - len(palette))
        colours = 256
    else:
        stride = (width * 3 + 3) & ~3
        data = b"".join(b"".join(bytes((b, g, r)) for r, g, b in row) + b"\0" * (stride - width * 3)
                        for row in reversed(rows))
        table, colours = b"", 0
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, colours, 0)
    offset = 14 + len(info) + len(table)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    Path(path).write_bytes(head + info + table + data)


def png(path, width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
                           + chunk(b"IEND", b""))


# The dialog frame: a 5-pixel outer band fading out towards the edge (the layered companion shows
# it), a title band 37 pixels high and a bottom band 40 pixels high.
BAND = 5
EDGE = hsv(203, 0.85, 0.45)
TITLE_TOP = hsv(203, 0.55, 0.98)
TITLE_BOTTOM = hsv(203, 0.80, 0.80)
BOTTOM_BAND = hsv(203, 0.10, 0.97)


def frame_pixel(distance, inner):
    if distance < 0:
        return (0, 0, 0, 0)
    if distance < BAND:
        return EDGE + (70 + distance * 45,)
    return inner + (255,)


def title_colour(y):
    return mix(TITLE_TOP, TITLE_BOTTOM, y / 36.0)


def rounded(distance_x, distance_y, radius=6):
    """Distance to the frame's outer edge near a rounded corner (negative outside it)."""
    if distance_x >= radius or distance_y >= radius:
        return min(distance_x, distance_y)
    dx, dy = radius - distance_x, radius - distance_y
    return round(radius - (dx * dx + dy * dy) ** 0.5)


def bottom_colour(y, height):
    return hsv(203, 0.45, 0.85) if y == 0 else BOTTOM_BAND


def frame_pieces():
    pieces = {
        "wnd_tl.png": (40, 37, lambda x, y, w, h: frame_pixel(rounded(x, y), title_colour(y))),
        "wnd_tm.png": (44, 37, lambda x, y, w, h: frame_pixel(y, title_colour(y))),
        "wnd_tr.png": (16, 37, lambda x, y, w, h: frame_pixel(rounded(w - 1 - x, y), title_colour(y))),
        "wnd_ml.png": (5, 20, lambda x, y, w, h: frame_pixel(x, BOTTOM_BAND)),
        "wnd_mr.png": (5, 20, lambda x, y, w, h: frame_pixel(w - 1 - x, BOTTOM_BAND)),
        "wnd_bl.png": (20, 40, lambda x, y, w, h: frame_pixel(rounded(x, h - 1 - y), bottom_colour(y, h))),
        "wnd_bm.png": (30, 40, lambda x, y, w, h: frame_pixel(h - 1 - y, bottom_colour(y, h))),
        "wnd_br.png": (20, 40, lambda x, y, w, h: frame_pixel(rounded(w - 1 - x, h - 1 - y), bottom_colour(y, h))),
    }
    for name, (w, h, pixel) in pieces.items():
        png(name, w, h, lambda x, y, pixel=pixel, w=w, h=h: pixel(x, y, w, h))


def logo(x, y):
    """A card suit on a round badge, 28×30."""
    cx, cy, r = 13.5, 14.5, 13
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if d > r:
        return (0, 0, 0, 0)
    if d > r - 2:
        return (255, 255, 255, 230)
    # a spade: a heart upside down over a stem
    u, v = (x - cx) / 7.0, (cy - y) / 7.0 + 0.2
    spade = (u * u + v * v - 1) ** 3 - u * u * v * v * v < 0
    stem = abs(x - cx) < 1.5 + (y - cy - 4) * 0.4 and cy + 4 <= y <= cy + 9
    if spade or stem:
        return (255, 255, 255, 255)
    return hsv(203, 0.9, 0.55 + 0.3 * (1 - d / r)) + (255,)


def title_strip(name, glyph):
    """Five 23×23 frames: normal, pressed, hover, not used, disabled."""
    looks = [hsv(203, 0.55, 0.92), hsv(203, 0.95, 0.55), hsv(203, 0.75, 1.0), hsv(203, 0.55, 0.92),
             hsv(203, 0.05, 0.80)]

    def pixel(x, y):
        frame, fx = divmod(x, 23)
        base = looks[frame]
        if fx in (0, 22) or y in (0, 22):
            return mix(base, (40, 60, 80), 0.5)
        if glyph(fx - 11, y - 11):
            return (250, 250, 250) if frame != 4 else (150, 150, 150)
        return mix(base, (255, 255, 255), (22 - y) / 60.0)

    bmp(name, 115, 23, pixel)


def glyph_close(x, y):
    return abs(x) <= 5 and abs(y) <= 5 and (abs(x - y) <= 1 or abs(x + y) <= 1)


def glyph_max(x, y):
    return abs(x) <= 5 and abs(y) <= 5 and (abs(x) == 5 or abs(y) == 5 or y == -4)


def glyph_restore(x, y):
    back = -3 <= x <= 5 and -5 <= y <= 3 and (x in (-3, 5) or y in (-5, 3))
    front = -5 <= x <= 3 and -3 <= y <= 5 and (x in (-5, 3) or y in (-3, 5))
    inside_front = -5 < x < 3 and -3 < y < 5
    return front or (back and not inside_front)


def glyph_min(x, y):
    return abs(x) <= 5 and 3 <= y <= 4


def push_button(x, y):
    """Five 70×25 frames: normal, pressed, not used, hover, disabled; magenta corners."""
    frame, fx = divmod(x, 70)
    if fx in (0, 69) and y in (0, 24):
        return KEY
    looks = [(0.50, 0.95), (0.85, 0.70), (0.50, 0.95), (0.35, 1.0), (0.0, 0.85)]
    s, v = looks[frame]
    border = fx in (0, 69) or y in (0, 24)
    if border:
        return hsv(203, 0.8 if frame != 4 else 0.0, 0.55)
    shade = 1.0 - 0.25 * (y / 24.0) if frame != 1 else 0.8 + 0.2 * (y / 24.0)
    return hsv(203, s, min(1.0, v * shade))


def encircle_pieces():
    top = lambda x, y: hsv(203, 0.7, 0.95 - 0.35 * y / 24.0)
    side = hsv(203, 0.75, 0.60)
    bmp("encircle_tl.bmp", 10, 25, lambda x, y: KEY if x + y < 3 else top(x, y))
    bmp("encircle_tm.bmp", 30, 25, top)
    bmp("encircle_tr.bmp", 10, 25, lambda x, y: KEY if (9 - x) + y < 3 else top(x, y))
    bmp("encircle_ml.bmp", 2, 30, lambda x, y: side)
    bmp("encircle_mr.bmp", 2, 30, lambda x, y: side)
    bmp("encircle_bl.bmp", 2, 2, lambda x, y: side, bits=8)
    bmp("encircle_bm.bmp", 30, 2, lambda x, y: side)
    bmp("encircle_br.bmp", 8, 37, lambda x, y: side if x < 2 or y >= 35 else KEY)


def check_marks(x, y):
    half, fx = divmod(x, 20)
    background = hsv(203, 0.35, 0.93) if half == 0 else hsv(203, 0.13, 0.98)
    # a tick from (5, 10) down to (8, 14), then up to (15, 5)
    on = (5 <= fx <= 8 and abs(y - (10 + (fx - 5) * 4 / 3)) <= 1.2) or \
         (8 <= fx <= 15 and abs(y - (14 - (fx - 8) * 9 / 7)) <= 1.2)
    if on:
        return hsv(203, 0.9, 0.45) if half == 0 else hsv(203, 1.0, 0.75)
    return background


def header_middle(x, y):
    return hsv(203, 0.25, 0.98 - 0.18 * y / 19.0)


def header_edge(x, y):
    return hsv(203, 0.5, 0.7)


def combo_button(x, y):
    """Five 18×16 frames: normal, list dropped, not used, hover, disabled; a down arrow."""
    frame, fx = divmod(x, 18)
    looks = [(0.45, 0.95), (0.85, 0.70), (0.45, 0.95), (0.30, 1.0), (0.0, 0.85)]
    s, v = looks[frame]
    if fx == 0:
        return hsv(203, 0.6 if frame != 4 else 0.0, 0.65)
    arrow = 6 <= y <= 9 and abs(fx - 9) <= 9 - y
    if arrow:
        return (250, 250, 250) if frame == 1 else hsv(203, 0.9 if frame != 4 else 0.0, 0.40)
    return hsv(203, s, v * (1.0 - 0.2 * y / 15.0))


# The scroll-bar strip: 16 x 16 cells, row 0 the vertical bar, row 1 the horizontal bar, row 2
# the size box. Columns 0-3 first arrow and 4-7 second arrow (normal, hover, pressed, disabled),
# 8-10 thumb and 11-13 thumb gripper (normal, hover, pressed), 14 track, 15 unused.
SB_ARROW = [hsv(203, 0.25, 0.96), hsv(203, 0.40, 1.0), hsv(203, 0.70, 0.78), hsv(203, 0.0, 0.88)]
SB_THUMB = [hsv(203, 0.45, 0.90), hsv(203, 0.55, 0.98), hsv(203, 0.75, 0.72)]
SB_TRACK = hsv(203, 0.06, 0.97)
SB_GLYPH = hsv(203, 0.9, 0.40)


def sb_arrow(along, across, state, second):
    """An arrow cell; `along` runs from the bar's start to its end, `across` over its width."""
    if along in (0, 15) or across in (0, 15):
        return hsv(203, 0.0 if state == 3 else 0.5, 0.70)
    tip = 11 - along if second else along - 4  # distance from the tip towards the base
    if 0 <= tip <= 5 and abs(across - 7.5) <= tip + 0.5:
        return hsv(203, 0.0, 0.60) if state == 3 else SB_GLYPH
    return SB_ARROW[state]


def sb_thumb(along, across, state, gripper):
    """A thumb cell: 2-pixel track margins across it, rounded ends along it."""
    if across < 2 or across > 13:
        return SB_TRACK
    end = min(along, 15 - along)
    if end < 2 and min(across - 2, 13 - across) < 2 - end:
        return SB_TRACK
    if end == 0 or across in (2, 13):
        return mix(SB_THUMB[state], (20, 40, 60), 0.45)
    if gripper and along in (5, 8, 11) and 5 <= across <= 10:
        return mix(SB_THUMB[state], (20, 40, 60), 0.55)
    return SB_THUMB[state]


def scroll_strip(x, y):
    column, fx = divmod(x, 16)
    row, fy = divmod(y, 16)
    if row == 2:
        if column > 1:
            return KEY
        grip = (fx + fy) in (20, 24, 28) if column == 0 else ((15 - fx) + fy) in (20, 24, 28)
        return SB_GLYPH if grip else SB_TRACK
    along, across = (fy, fx) if row == 0 else (fx, fy)
    if column < 8:
        return sb_arrow(along, across, column % 4, column >= 4)
    if column < 14:
        return sb_thumb(along, across, (column - 8) % 3, column >= 11)
    if column == 14:
        return SB_TRACK
    return KEY


def hand_cursor(x, y):
    """A pointing hand, 32×32, the fingertip at (9, 1)."""
    finger = 7 <= x <= 11 and 1 <= y <= 14
    palm = 7 <= x <= 21 and 12 <= y <= 26 and not (x >= 20 and y <= 13)
    knuckles = any(x0 <= x <= x0 + 3 and 10 <= y <= 13 for x0 in (12, 15, 18))
    inside = finger or palm or knuckles
    if not inside:
        return (0, 0, 0, 0)
    neighbours = [(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))]

    def filled(px, py):
        return (7 <= px <= 11 and 1 <= py <= 14) or (7 <= px <= 21 and 12 <= py <= 26 and not (px >= 20 and py <= 13)) \
            or any(x0 <= px <= x0 + 3 and 10 <= py <= 13 for x0 in (12, 15, 18))

    if all(filled(px, py) for px, py in neighbours):
        return (255, 255, 255, 255)
    return (0, 0, 0, 255)


def main():
    frame_pieces()
    png("wnd_logo.png", 28, 30, logo)
    title_strip("bt_close.bmp", glyph_close)
    title_strip("bt_max.bmp", glyph_max)
    title_strip("bt_restore.bmp", glyph_restore)
    title_strip("bt_min.bmp", glyph_min)
    bmp("skin_button.bmp", 350, 25, push_button, bits=8)
    encircle_pieces()
    bmp("menu_check.bmp", 40, 20, check_marks)
    bmp("combo_button.bmp", 90, 16, combo_button)
    bmp("header_l.bmp", 1, 20, header_edge)
    bmp("header_m.bmp", 29, 20, header_middle)
    bmp("header_r.bmp", 1, 20, header_edge)
    png("hand.png", 32, 32, hand_cursor)
    bmp("scroll_strip.bmp", 256, 48, scroll_strip)


if __name__ == "__main__":
    main()
