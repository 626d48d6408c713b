#!/usr/bin/env python3
"""Writes Panekit's images (made for this project): run it in this folder.

The soft keyboard, its keys and button, the bank dialog's refresh, save and take buttons, its
figures frame, icon and digit strip; the user list's status, flag and VIP icons and the
experience icons; the chat target bar's background and buttons. Blues around hue 203, the default skin hue, so the images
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


# The user list's icons: 29 cells of 20 x 16. Cells 0-5 and 6-11 are a user of either gender in
# the statuses 2-7 (free, seated, ready, looking on, playing, offline); 12 a user, 13 a friend,
# 14 a detested user; 15-18 are not used; 19-28 VIP levels 1-10.
STATUS_CELL_W, STATUS_CELL_H, STATUS_CELLS = 20, 16, 29
STATUS_MARKS = [None, (150, 100, 40), (40, 170, 60), (140, 80, 190), (240, 150, 20), None]


def inside(x, y, cx, cy, r):
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def person(x, y, colour):
    """A head and shoulders in the cell's middle, or None."""
    if inside(x, y, 10, 4.5, 3.2):
        return colour
    if 4 <= x <= 15 and 9 <= y <= 15 and inside(x, y, 10, 16, 6.5):
        return colour
    return None


def status_icon(cell, x, y):
    gender, status = divmod(cell, 6)
    offline = status == 5
    colour = (150, 150, 150) if offline else ((205, 70, 120) if gender == 0 else hsv(203, 0.85, 0.80))
    mark = STATUS_MARKS[status]
    if mark and inside(x, y, 16, 12.5, 3.2):
        return (255, 255, 255) if not inside(x, y, 16, 12.5, 2.3) else mark
    return person(x, y, colour) or KEY


HEART = [".XX.XX.", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX..", "...X..."]


def flag_icon(cell, x, y):
    if cell == 12:
        return hsv(203, 0.6, 0.85) if inside(x, y, 10, 8, 5) else KEY
    if cell == 13:
        gx, gy = (x - 3) // 2, (y - 2) // 2
        on = 0 <= gy < len(HEART) and 0 <= gx < len(HEART[0]) and x >= 3 and y >= 2 and HEART[gy][gx] == "X"
        return (220, 30, 50) if on else KEY
    if cell == 14:
        on = 4 <= x <= 15 and 2 <= y <= 13 and (abs((x - 4) - (y - 2)) <= 1 or abs((x - 4) - (13 - y)) <= 1)
        return (40, 40, 40) if on else KEY
    return KEY


def vip_icon(level, x, y):
    """A gold badge with the level on it."""
    digits = str(level)
    width = len(digits) * 6 - 1
    left = (20 - width) // 2
    gx = x - left
    if 0 <= gx < width and gx % 6 < 5 and glyph_on(digits[gx // 6], gx % 6 + 1, y - 4 + 1, scale=1):
        return (140, 20, 20)
    if 1 <= x <= 18 and 1 <= y <= 14 and not ((x in (1, 18)) and (y in (1, 14))):
        edge = x in (1, 18) or y in (1, 14)
        return (190, 130, 20) if edge else mix((255, 230, 120), (240, 180, 40), y / 14)
    return KEY


def user_status(x, y):
    cell, fx = divmod(x, STATUS_CELL_W)
    if cell < 12:
        return status_icon(cell, fx, y)
    if cell >= 19:
        return vip_icon(cell - 18, fx, y)
    return flag_icon(cell, fx, y)


def user_experience(x, y):
    """Three 16x16 cells: one (a small star), five (a moon), ten (a sun)."""
    cell, fx = divmod(x, 16)
    if cell == 0:
        dx, dy = abs(fx - 7.5), abs(y - 7.5)
        on = dx + dy <= 5.5 or (dx <= 1 and dy <= 7) or (dy <= 1 and dx <= 7)
        return (60, 170, 70, 255) if on else (0, 0, 0, 0)
    if cell == 1:
        on = inside(fx, y, 8, 8, 6.5) and not inside(fx, y, 11, 6, 5.5)
        return (70, 130, 220, 255) if on else (0, 0, 0, 0)
    ray = (fx in (7, 8) or y in (7, 8) or abs(fx - y) <= 0 or abs(fx - (15 - y)) <= 0)
    if inside(fx, y, 8, 8, 4.5):
        return (250, 170, 20, 255)
    if ray and inside(fx, y, 8, 8, 7.8):
        return (240, 120, 20, 255)
    return (0, 0, 0, 0)


def chat_control_back(x, y):
    """The chat target bar's 48x24 strip: a top line and a soft gradient."""
    if y == 0:
        return hsv(203, 0.45, 0.80)
    return mix(hsv(203, 0.04, 1.0), hsv(203, 0.16, 0.95), y / 23)


def menu_mark(x, y):
    """Three lines and a small down arrow on the 18x18 menu button."""
    lines = 3 <= x <= 9 and y in (5, 8, 11)
    arrow = 7 <= y <= 10 and abs(x - 13) <= 3 - (y - 7)
    return lines or arrow


def close_mark(x, y):
    """A cross on the 18x18 close button."""
    return 5 <= x <= 12 and 5 <= y <= 12 and (x == y or x + y == 17)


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
    bmp("user_status.bmp", STATUS_CELL_W * STATUS_CELLS, STATUS_CELL_H, user_status)
    png("user_experience.png", 48, 16, user_experience)
    bmp("chat_control_back.bmp", 48, 24, chat_control_back)
    bmp("chat_control_menu.bmp", 90, 18, push_strip(18, 18, menu_mark))
    bmp("chat_control_close.bmp", 90, 18, push_strip(18, 18, close_mark))


if __name__ == "__main__":
    main()
