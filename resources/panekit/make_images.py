#!/usr/bin/env python3
"""Writes Panekit's images (made for this project): run it in this folder.

The soft keyboard, its keys and button, the bank dialog's refresh, save and take buttons, its
figures frame, icon and digit strip. Blues around hue 203, the default skin hue, so the images
recolour visibly under other skins; magenta (255, 0, 255) is the bitmaps' transparent key."""
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the other folder's script
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "chromeset"))
from make_images import KEY, bmp, hsv, mix, png  # noqa: E402

# 5x7 marks of the digit strip and the keyboard's button, one string a row.
GLYPHS = {
    "0": [".XXX.", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", ".XXX."],
    "1": ["..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."],
    "2": [".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"],
    "3": ["XXXX.", "....X", "....X", ".XXX.", "....X", "....X", "XXXX."],
    "4": ["...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."],
    "5": ["XXXXX", "X....", "XXXX.", "....X", "....X", "X...X", ".XXX."],
    "6": ["..XX.", ".X...", "X....", "XXXX.", "X...X", "X...X", ".XXX."],
    "7": ["XXXXX", "....X", "...X.", "..X..", ".X...", ".X...", ".X..."],
    "8": [".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."],
    "9": [".XXX.", "X...X", "X...X", ".XXXX", "....X", "...X.", ".XX.."],
    ",": [".....", ".....", ".....", ".....", "..XX.", "...X.", "..X.."],
    ".": [".....", ".....", ".....", ".....", ".....", "..XX.", "..XX."],
}


def glyph_on(glyph, x, y, scale=2):
    """Whether (x, y) of a cell lies on the glyph drawn at (1, 1) with the given scale."""
    gx, gy = (x - 1) // scale, (y - 1) // scale
    rows = GLYPHS[glyph]
    return 0 <= gy < len(rows) and 0 <= gx < len(rows[0]) and x >= 1 and y >= 1 and rows[gy][gx] == "X"


def state_key(width, height, states=3):
    """A key in `states` states side by side: normal, hover, pressed."""
    def pixel(x, y):
        state, fx = divmod(x, width)
        corner = (fx in (0, width - 1)) and (y in (0, height - 1))
        if corner:
            return KEY
        if fx in (0, width - 1) or y in (0, height - 1):
            return hsv(203, 0.55 + 0.15 * state, 0.70 - 0.10 * state)
        top, bottom = [(hsv(203, 0.05, 1.0), hsv(203, 0.18, 0.92)),
                       (hsv(203, 0.15, 1.0), hsv(203, 0.35, 0.95)),
                       (hsv(203, 0.40, 0.85), hsv(203, 0.25, 0.95))][state]
        return mix(top, bottom, y / (height - 1))
    return pixel


def close_key(x, y):
    """Three 11x11 states with a cross."""
    state, fx = divmod(x, 11)
    cross = 2 <= fx <= 8 and (fx == y or fx == 10 - y)
    if cross:
        return (255, 255, 255) if state else hsv(203, 0.8, 0.45)
    return [hsv(203, 0.10, 0.98), hsv(203, 0.75, 0.80), hsv(203, 0.90, 0.55)][state]


def keyboard_background(x, y):
    return mix(hsv(203, 0.10, 0.99), hsv(203, 0.22, 0.93), y / 120.0)


def push_strip(width, height, mark=None):
    """Five frames (normal, pressed, unused, hover, disabled) with magenta corners and an optional
    mark(fx, fy) drawn in the frame's ink."""
    looks = [(0.45, 0.97), (0.80, 0.75), (0.45, 0.97), (0.30, 1.0), (0.0, 0.85)]

    def pixel(x, y):
        frame, fx = divmod(x, width)
        if (fx in (0, width - 1)) and (y in (0, height - 1)):
            return KEY
        s, v = looks[frame]
        if fx in (0, width - 1) or y in (0, height - 1):
            return hsv(203, 0.8 if frame != 4 else 0.0, 0.55)
        if mark and mark(fx, y):
            return hsv(203, 0.9 if frame != 4 else 0.0, 0.40)
        shade = 1.0 - 0.25 * (y / (height - 1)) if frame != 1 else 0.8 + 0.2 * (y / (height - 1))
        return hsv(203, s, min(1.0, v * shade))
    return pixel


def keyboard_mark(x, y):
    """Three rows of small keys on the 18x18 keyboard button."""
    return 3 <= x <= 14 and y in (5, 6, 9, 10, 13) and (x - 3) % 3 != 2


def refresh_mark(x, y):
    """A round arrow on the 48x48 refresh button."""
    dx, dy = x - 23.5, y - 23.5
    ring = 100 <= dx * dx + dy * dy <= 169 and not (dx > 0 and dy < 0 and dx > -dy * 0.3)
    head = 30 <= x <= 38 and 8 <= y <= 16 and (x - 30) + (16 - y) <= 9
    return ring or head


def info_frame(x, y):
    """The figures' 420x88 rounded panel."""
    w, h, r = 420, 88, 8
    cx = min(max(x, r), w - 1 - r)
    cy = min(max(y, r), h - 1 - r)
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if d > r:
        return (0, 0, 0, 0)
    if d > r - 1.5:
        return hsv(203, 0.45, 0.80) + (255,)
    return mix(hsv(203, 0.04, 1.0), hsv(203, 0.12, 0.97), y / (h - 1)) + (255,)


def insure_icon(x, y):
    """A 60x60 safe: a body, a door and its dial."""
    if not (4 <= x <= 55 and 6 <= y <= 53):
        return (0, 0, 0, 0)
    if x in (4, 55) or y in (6, 53):
        return hsv(203, 0.85, 0.35) + (255,)
    if 10 <= x <= 49 and 12 <= y <= 47:
        dx, dy = x - 30, y - 30
        if dx * dx + dy * dy <= 64:
            return (230, 190, 60, 255) if dx * dx + dy * dy > 16 else hsv(203, 0.8, 0.4) + (255,)
        edge = x in (10, 49) or y in (12, 47)
        return (hsv(203, 0.7, 0.45) if edge else hsv(203, 0.45, 0.75)) + (255,)
    return hsv(203, 0.6, 0.6) + (255,)


def score_number(x, y):
    """Twelve 12x16 cells: 0-9, then ',' and '.'."""
    cell, fx = divmod(x, 12)
    glyph = "0123456789,."[cell]
    if glyph_on(glyph, fx, y):
        return (200, 60, 20, 255)
    return (0, 0, 0, 0)


def web_load_track(x, y):
    """The loading animation's 140x9 track: a rounded groove."""
    w, h = 140, 9
    if (x in (0, w - 1)) and (y in (0, h - 1)):
        return (0, 0, 0, 0)
    if x in (0, w - 1) or y in (0, h - 1):
        return hsv(203, 0.35, 0.75) + (255,)
    return mix(hsv(203, 0.10, 0.90), hsv(203, 0.03, 1.0), y / (h - 1)) + (255,)


def web_load_bar(x, y):
    """The 92x5 bar that runs along the track, brightest in its middle."""
    glow = 1.0 - abs(x - 45.5) / 46.0
    return mix(hsv(203, 0.30, 1.0), hsv(203, 0.90, 0.80), glow) + (255,)


def main():
    bmp("keyboard_button.bmp", 90, 18, push_strip(18, 18, keyboard_mark))
    bmp("keyboard_close.bmp", 33, 11, close_key)
    bmp("keyboard_item.bmp", 75, 24, state_key(25, 24))
    bmp("keyboard_function.bmp", 117, 24, state_key(39, 24))
    bmp("keyboard_back.bmp", 159, 24, state_key(53, 24))
    bmp("keyboard_background.bmp", 390, 121, keyboard_background)
    bmp("insure_refresh.bmp", 240, 48, push_strip(48, 48, refresh_mark))
    bmp("bt_take_score.bmp", 400, 28, push_strip(80, 28))
    bmp("bt_save_score.bmp", 400, 28, push_strip(80, 28))
    png("info_frame.png", 420, 88, info_frame)
    png("insure_icon.png", 60, 60, insure_icon)
    png("score_number.png", 144, 16, score_number)
    png("web_load_line_1.png", 140, 9, web_load_track)
    png("web_load_line_2.png", 92, 5, web_load_bar)


if __name__ == "__main__":
    main()
