#!/usr/bin/env python3
"""Writes Facework's pictures (made for this project): run it in this folder.

The face sheet holds 100 system faces in 10 columns: each cell is 50 pixels wide and 100 high,
the normal face on top and its offline (grey) twin below. The face frame sheet holds three
58 x 60 frames side by side (plain, hovered, chosen) drawn 4 pixels left of and 5 above a face.
Bitmaps are 24-bit strips of five button frames (normal, pressed, unused, hover, disabled)."""
import math
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the other folder's script
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "chromeset"))
from make_images import bmp, hsv, mix, png  # noqa: E402

FACE = 50
COLUMNS = 10
FACES = 100
FRAME_WIDTH, FRAME_HEIGHT = 58, 60
BUTTON_FRAMES = 5


def grey(rgb):
    g = int(0.30 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2])
    return (g, g, g)


def face_colour(n, x, y):
    """The face of number n at (x, y) of its 50 x 50 picture, RGBA."""
    hue = (n * 37) % 360
    skin = hsv(30 + (n % 4) * 6, 0.25 + 0.08 * (n % 3), 0.98 - 0.05 * (n % 5))
    back = hsv(hue, 0.35, 0.95)
    hair = hsv((hue + 180) % 360, 0.6, 0.35 + 0.1 * (n % 4))
    dx, dy = x - 24.5, y - 27.0
    head = dx * dx / (15.0 + n % 3) ** 2 + dy * dy / 17.0 ** 2
    if head <= 1.0:
        if y < 17 + (n % 5) and head > 0.35:
            return hair + (255,)
        for ex in (18.5, 30.5):  # eyes
            if (x - ex) ** 2 + (y - 25.0) ** 2 <= 3.2:
                return (40, 40, 60, 255)
        mouth = (x - 24.5) ** 2 / 36.0 + (y - 32.0) ** 2 / 16.0
        if y > 33 - (n % 2) * 2 and 0.6 <= mouth <= 1.0:
            return (190, 60, 70, 255)
        return skin + (255,)
    if dy > 12 and abs(dx) < 22:  # shoulders
        return hsv(hue + 90, 0.55, 0.75) + (255,)
    edge = math.hypot(x - 24.5, y - 24.5)
    if edge > 24.5:
        return back + (0,)
    return mix(back, (255, 255, 255), max(0.0, (20 - edge) / 40)) + (255,)


def face_sheet(x, y):
    column, row = x // FACE, y // (2 * FACE)
    n = row * COLUMNS + column
    r, g, b, a = face_colour(n, x % FACE, y % FACE)
    if (y // FACE) % 2:
        return grey((r, g, b)) + (a,)
    return (r, g, b, a)


FRAME_COLOURS = [(200, 208, 216), (84, 160, 232), (240, 150, 40)]


def face_frame(x, y):
    state, cx = x // FRAME_WIDTH, x % FRAME_WIDTH
    colour = FRAME_COLOURS[state]
    inside = 4 <= cx < 54 and 5 <= y < 55
    if inside:
        return (0, 0, 0, 0)
    ring = min(cx, FRAME_WIDTH - 1 - cx, y, FRAME_HEIGHT - 1 - y)
    if ring >= 3:
        return mix(colour, (255, 255, 255), 0.35) + (255,)
    if ring == 0:
        return colour + (90,)
    return colour + (255,)


def edit_back(x, y, width=400, height=180):
    ring = min(x, width - 1 - x, y, height - 1 - y)
    if ring == 0:
        return (150, 190, 225, 255)
    t = y / height
    return mix((250, 252, 255), (226, 238, 250), t) + (255,)


def button_strip(width, height, base, frame):
    """Frame colours of a five-frame strip: normal, pressed, unused, hover, disabled."""
    shades = [base, mix(base, (0, 0, 0), 0.18), base, mix(base, (255, 255, 255), 0.3), (200, 200, 200)]

    def pixel(x, y):
        cx = x % width
        state = x // width
        c = shades[state]
        if cx in (0, width - 1) or y in (0, height - 1):
            return mix(c, (0, 0, 0), 0.35)
        return mix(c, (255, 255, 255), 0.4 * (1 - y / height))
    return pixel


def glyph_strip(width, height, shape):
    """A five-frame PNG overlay: the glyph centred in each frame, one pixel lower when pressed."""
    def pixel(x, y):
        state, cx = x // width, x % width
        gy = y - (1 if state == 1 else 0)
        colour = (150, 150, 150) if state == 4 else (30, 70, 130)
        return colour + (255,) if shape(cx - width / 2 + 0.5, gy - height / 2 + 0.5) else (0, 0, 0, 0)
    return pixel


def turn(clockwise):
    def shape(dx, dy):
        r = math.hypot(dx, dy)
        angle = math.degrees(math.atan2(dy, dx)) % 360
        on_arc = 5.0 <= r <= 7.0 and not (200 <= angle <= 290 if clockwise else 250 <= angle <= 340)
        tip_x = 1.5 if clockwise else -1.5
        head = abs(dy + 6) <= 3 - abs(dx - tip_x) and abs(dx - tip_x) <= 3
        return on_arc or head
    return shape


def guide_lines(dx, dy):
    inside = abs(dx) <= 7 and abs(dy) <= 7
    return inside and (abs(dx) >= 6.5 or abs(dy) >= 6.5 or abs(abs(dx) - 2.3) < 0.6 or abs(abs(dy) - 2.3) < 0.6)


def pointing_hand(x, y):
    """Facework's cursor over a face: a white hand with a dark outline, the finger tip at (10, 2)."""
    def filled(px, py):
        finger = 8 <= px <= 12 and 2 <= py <= 16
        palm = 8 <= px <= 22 and 13 <= py <= 27 and not (px >= 21 and py <= 14)
        knuckles = any(x0 <= px <= x0 + 3 and 11 <= py <= 14 for x0 in (13, 16, 19))
        return finger or palm or knuckles
    if not filled(x, y):
        return (0, 0, 0, 0)
    if all(filled(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
        return (255, 255, 255, 255)
    return (20, 40, 80, 255)


def main():
    png("user_face.png", COLUMNS * FACE, FACES // COLUMNS * 2 * FACE, face_sheet)
    png("face_frame.png", 3 * FRAME_WIDTH, FRAME_HEIGHT, face_frame)
    png("face_edit_back.png", 400, 180, edit_back)
    png("face_edit_gray.png", 4, 4, lambda x, y: (60, 60, 60, 150))
    png("face_cursor.png", 32, 32, pointing_hand)
    bmp("bt_small.bmp", 28 * BUTTON_FRAMES, 22, button_strip(28, 22, (214, 232, 248), None))
    png("bt_turn_left.png", 28 * BUTTON_FRAMES, 22, glyph_strip(28, 22, turn(False)))
    png("bt_turn_right.png", 28 * BUTTON_FRAMES, 22, glyph_strip(28, 22, turn(True)))
    png("bt_show_vline.png", 28 * BUTTON_FRAMES, 22, glyph_strip(28, 22, guide_lines))
    bmp("bt_local_picture.bmp", 96 * BUTTON_FRAMES, 28, button_strip(96, 28, (120, 180, 236), None))
    bmp("bt_camera.bmp", 96 * BUTTON_FRAMES, 28, button_strip(96, 28, (110, 200, 150), None))


if __name__ == "__main__":
    main()
