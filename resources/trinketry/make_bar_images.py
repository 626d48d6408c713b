#!/usr/bin/env python3
"""Writes the prop bar's and the buy dialog's images (made for this project): run it in this folder.

Into this folder: the bar's scroll buttons (five frames each, the room's and the table's), the
hover frame around an icon, the frame around the buy dialog's picture and the hand over an icon.
Into hostbar/: the bar pieces a host keeps in its own module (the room's 343-346, the table's
2076-2078 and 2081), for the tests and the demo, which stand in for the hosts. Blues around hue
203, the default skin hue, so the pieces recolour under other skins; magenta is the key colour."""
import importlib.util
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the other folders' scripts
HERE = Path(__file__).resolve().parent


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


chromeset = load("chromeset_images", HERE.parent / "chromeset" / "make_images.py")
panekit = load("panekit_images", HERE.parent / "panekit" / "make_images.py")
KEY, bmp, hsv, mix, png = chromeset.KEY, chromeset.bmp, chromeset.hsv, chromeset.mix, chromeset.png

# The room's bar (icon row at 21) and the table's (icon row at 9); the cell is one icon pitch.
ROOM_HEIGHT, TABLE_HEIGHT = 66, 56
ROOM_CELL, TABLE_CELL = 56, 48


def arrow_mark(width, height, left):
    """A solid triangle pointing left or right in the middle of a button frame."""
    def mark(x, y):
        cx, cy = width // 2, height // 2
        along = (cx + 2 - x) if left else (x - cx + 2)
        return 0 <= along <= 4 and abs(y - cy) <= 4 - along
    return mark


def bar_band(height, top_band):
    """The bar's background at row y: a light gradient under a darker band of top_band rows."""
    def colour(y):
        if y < top_band:
            return mix(hsv(203, 0.45, 0.85), hsv(203, 0.30, 0.93), y / max(1, top_band - 1))
        return mix(hsv(203, 0.06, 1.0), hsv(203, 0.16, 0.94), (y - top_band) / max(1, height - top_band - 1))
    return colour


def bar_piece(width, height, top_band, edge=None):
    """A piece of the bar: the band, with a rounded outline on the given end."""
    band = bar_band(height, top_band)

    def pixel(x, y):
        if edge is not None:
            fx = x if edge == "left" else width - 1 - x
            if fx == 0 and y in (0, height - 1):
                return KEY
            if fx == 0 or y in (0, height - 1):
                return hsv(203, 0.60, 0.62)
        elif y in (0, height - 1):
            return hsv(203, 0.60, 0.62)
        return band(y)
    return pixel


def bar_cell(width, height, icon_top):
    """The well under one icon: a sunken 44x44 square at the icon's place, on the band."""
    band = bar_band(height, min(icon_top - 2, 14))
    left = 3 if width == TABLE_CELL else 6

    def pixel(x, y):
        if y in (0, height - 1):
            return hsv(203, 0.60, 0.62)
        inside_x, inside_y = left <= x <= left + 43, icon_top - 1 <= y <= icon_top + 42
        if inside_x and inside_y:
            if x in (left, left + 43) or y in (icon_top - 1, icon_top + 42):
                return hsv(203, 0.35, 0.80)
            return hsv(203, 0.03, 1.0)
        return band(y)
    return pixel


def hover_frame(x, y):
    """A 48x48 glowing ring around the 42x42 icon."""
    dx = max(3 - x, x - 44, 0)
    dy = max(3 - y, y - 44, 0)
    outside = max(dx, dy)
    if 1 <= outside <= 3 and not (dx and dy and dx + dy > 4):
        return hsv(30, 0.85, 1.0) + (255 - 60 * (outside - 1),)
    return (0, 0, 0, 0)


def property_frame(x, y):
    """A 128x128 panel the 120x120 picture sits in: a rounded border and a soft fill."""
    side, radius = 128, 6
    cx = min(max(x, radius), side - 1 - radius)
    cy = min(max(y, radius), side - 1 - radius)
    distance = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if distance > radius:
        return (0, 0, 0, 0)
    if distance > radius - 1.5:
        return hsv(203, 0.55, 0.70) + (255,)
    return mix(hsv(203, 0.02, 1.0), hsv(203, 0.10, 0.96), y / (side - 1)) + (255,)


def main():
    strip = panekit.push_strip
    bmp(HERE / "bar_left.bmp", 80, 24, strip(16, 24, arrow_mark(16, 24, True)))
    bmp(HERE / "bar_right.bmp", 80, 24, strip(16, 24, arrow_mark(16, 24, False)))
    bmp(HERE / "table_left.bmp", 70, 20, strip(14, 20, arrow_mark(14, 20, True)))
    bmp(HERE / "table_right.bmp", 70, 20, strip(14, 20, arrow_mark(14, 20, False)))
    png(HERE / "hover_frame.png", 48, 48, hover_frame)
    png(HERE / "property_frame.png", 128, 128, property_frame)
    png(HERE / "prop_hand.png", 32, 32, chromeset.hand_cursor)

    host = HERE / "hostbar"
    host.mkdir(exist_ok=True)
    bmp(host / "room_left.bmp", 24, ROOM_HEIGHT, bar_piece(24, ROOM_HEIGHT, 14, "left"))
    bmp(host / "room_middle.bmp", 8, ROOM_HEIGHT, bar_piece(8, ROOM_HEIGHT, 14))
    bmp(host / "room_right.bmp", 24, ROOM_HEIGHT, bar_piece(24, ROOM_HEIGHT, 14, "right"))
    bmp(host / "room_cell.bmp", ROOM_CELL, ROOM_HEIGHT, bar_cell(ROOM_CELL, ROOM_HEIGHT, 21))
    bmp(host / "table_left.bmp", 22, TABLE_HEIGHT, bar_piece(22, TABLE_HEIGHT, 4, "left"))
    bmp(host / "table_middle.bmp", 8, TABLE_HEIGHT, bar_piece(8, TABLE_HEIGHT, 4))
    bmp(host / "table_right.bmp", 22, TABLE_HEIGHT, bar_piece(22, TABLE_HEIGHT, 4, "right"))
    bmp(host / "table_cell.bmp", TABLE_CELL, TABLE_HEIGHT, bar_cell(TABLE_CELL, TABLE_HEIGHT, 9))


if __name__ == "__main__":
    main()
