#!/usr/bin/env python3
"""Writes Camlink's images (made for this project): run it in this folder.

A seat window of the video chat in a normal and a small size: its background with the dark video
panel, the picture shown while there is no video, the voice meter's groove and bar, the five
buttons' strips (flowers, information, enlarge, video, voice, with the video and voice buttons
also crossed out) and the enlarged view's icon. Blues around hue 203, the default skin hue;
magenta (255, 0, 255) is the bitmaps' transparent key."""
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the other folder's script
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "chromeset"))
from make_images import KEY, bmp, hsv, mix, png  # noqa: E402

# The two sizes: window, video area (left, top, width, height), meter top, button row top,
# meter and button sizes. The seat window's code places its parts at these places.
SIZES = {
    "normal": dict(window=(171, 162), video=(5, 5, 161, 120), meter_top=130, meter=(150, 6), button=(22, 18)),
    "small": dict(window=(100, 90), video=(5, 4, 90, 60), meter_top=68, meter=(80, 4), button=(16, 14)),
}
PANEL = hsv(203, 0.55, 0.16)


def background(size):
    (w, h), (vx, vy, vw, vh) = size["window"], size["video"]

    def pixel(x, y):
        if vx <= x < vx + vw and vy <= y < vy + vh:
            return PANEL
        if vx - 1 <= x <= vx + vw and vy - 1 <= y <= vy + vh:
            return hsv(203, 0.70, 0.35)
        if x in (0, w - 1) or y in (0, h - 1):
            return hsv(203, 0.60, 0.55)
        return mix(hsv(203, 0.12, 0.98), hsv(203, 0.30, 0.88), y / (h - 1))
    return pixel


def no_video(width, height):
    """A head and shoulders in the panel's colour, lit from above."""
    def pixel(x, y):
        u, v = x / (width - 1), y / (height - 1)
        head = ((u - 0.5) / 0.14) ** 2 + ((v - 0.38) / (0.19 * width / height * 0.75)) ** 2 <= 1
        shoulders = ((u - 0.5) / 0.34) ** 2 + ((v - 1.02) / 0.38) ** 2 <= 1
        if head or shoulders:
            return hsv(203, 0.35, 0.62 - 0.25 * v)
        return mix(hsv(203, 0.50, 0.30), PANEL, v)
    return pixel


def meter_groove(width, height):
    def pixel(x, y):
        if x in (0, width - 1) or y in (0, height - 1):
            return hsv(203, 0.50, 0.45)
        return hsv(203, 0.25, 0.95)
    return pixel


def meter_bar(width, height):
    """Green through yellow to red, left to right."""
    def pixel(x, y):
        t = x / (width - 1)
        base = mix((40, 190, 60), (240, 210, 40), t * 2) if t < 0.5 else mix((240, 210, 40), (230, 50, 40), t * 2 - 1)
        return mix(base, (255, 255, 255), 0.25) if y < height / 2 else base
    return pixel


# The buttons' marks on a unit square (u, v in 0..1, centre 0.5): whether a point is ink.
def flower(u, v):
    dx, dy = u - 0.5, v - 0.42
    petals = any((dx - ox) ** 2 + (dy - oy) ** 2 <= 0.022 for ox, oy in ((0, -0.16), (0.16, 0), (0, 0.16), (-0.16, 0)))
    stem = abs(u - 0.5) < 0.05 and 0.55 <= v <= 0.92
    return petals or stem


def information(u, v):
    dot = (u - 0.5) ** 2 + (v - 0.22) ** 2 <= 0.008
    bar = abs(u - 0.5) < 0.07 and 0.36 <= v <= 0.86
    return dot or bar


def enlarge(u, v):
    ring = 0.03 <= (u - 0.42) ** 2 + (v - 0.42) ** 2 <= 0.065
    handle = abs((u - v)) < 0.08 and 0.62 <= u <= 0.88
    return ring or handle


def camera(u, v):
    body = 0.14 <= u <= 0.64 and 0.30 <= v <= 0.72
    lens = 0.64 < u <= 0.88 and abs(v - 0.51) <= (u - 0.64) * 0.9
    return body or lens


def microphone(u, v):
    head = abs(u - 0.5) <= 0.14 and 0.12 <= v <= 0.58
    cup = 0.26 <= ((u - 0.5) ** 2 + (v - 0.50) ** 2) ** 0.5 <= 0.32 and v >= 0.50
    foot = abs(u - 0.5) < 0.05 and 0.78 <= v <= 0.90
    return head or cup or foot


def crossed(mark):
    return lambda u, v: mark(u, v) and abs(u - v) > 0.09


def slash(u, v):
    return abs(u - v) < 0.07 and 0.1 <= u <= 0.9


def button_strip(width, height, mark, struck=False):
    """Five frames (normal, pressed, unused, hover, disabled) with magenta corners."""
    looks = [(0.35, 0.97), (0.75, 0.72), (0.35, 0.97), (0.20, 1.0), (0.0, 0.82)]

    def pixel(x, y):
        frame, fx = divmod(x, width)
        if fx in (0, width - 1) and y in (0, height - 1):
            return KEY
        s, v = looks[frame]
        grey = frame == 4
        if fx in (0, width - 1) or y in (0, height - 1):
            return hsv(203, 0.0 if grey else 0.75, 0.55)
        u, w = (fx - 1) / (width - 3), (y - 1) / (height - 3)
        if struck and slash(u, w):
            return (150, 150, 150) if grey else (220, 40, 40)
        if mark(u, w):
            return (120, 120, 120) if grey else hsv(203, 0.90, 0.38)
        shade = 1.0 - 0.22 * y / (height - 1) if frame != 1 else 0.85 + 0.15 * y / (height - 1)
        return hsv(203, s, min(1.0, v * shade))
    return pixel


def icon(x, y):
    """The enlarged view's 32x32 icon: a camera on a round badge."""
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d > 15.5:
        return (0, 0, 0, 0)
    if camera((x - 2) / 28, (y - 2) / 28):
        return (255, 255, 255, 255)
    return hsv(203, 0.85, 0.45 + 0.4 * (1 - d / 16)) + (255,)


def main():
    numbers = {"normal": dict(back=2001, picture=2002, groove=2024, bar=2025, flowers=2005, info=2007, enlarge=2008,
                              video=2009, voice=2010, video_off=2016, voice_off=2017),
               "small": dict(back=2003, picture=2004, groove=2026, bar=2027, flowers=2011, info=2012, enlarge=2013,
                             video=2014, voice=2015, video_off=2018, voice_off=2019)}
    for mode, size in SIZES.items():
        n = numbers[mode]
        w, h = size["window"]
        bmp(f"seat_{mode}_{n['back']}.bmp", w, h, background(size))
        _, _, vw, vh = size["video"]
        bmp(f"no_video_{mode}_{n['picture']}.bmp", vw, vh, no_video(vw, vh))
        mw, mh = size["meter"]
        bmp(f"meter_{mode}_{n['groove']}.bmp", mw, mh, meter_groove(mw, mh))
        bmp(f"meter_bar_{mode}_{n['bar']}.bmp", mw, mh, meter_bar(mw, mh))
        bw, bh = size["button"]
        for name, mark, struck in (("flowers", flower, False), ("info", information, False), ("enlarge", enlarge, False),
                                   ("video", camera, False), ("voice", microphone, False),
                                   ("video_off", crossed(camera), True), ("voice_off", crossed(microphone), True)):
            bmp(f"bt_{name}_{mode}_{n[name]}.bmp", bw * 5, bh, button_strip(bw, bh, mark, struck))
    png("video_clone_2029.png", 32, 32, icon)


if __name__ == "__main__":
    main()
