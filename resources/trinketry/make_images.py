#!/usr/bin/env python3
"""Writes Trinketry's images (made for this project): run it in this folder.

Every prop has a small image for the prop bar (three 42 x 42 states side by side: normal,
hover, pressed) and a large 120 x 120 symbol for the buy dialog. The gifts show a moment of
their own movie (make_movies.py draws both); the tool cards are cards with their mark. The
loudspeaker dialog's emoticon and colour buttons are strips of five 22 x 22 frames (normal,
pressed, unused, hover, disabled) with magenta (255, 0, 255) corners as the transparent key."""
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the other scripts
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "chromeset"))
from make_images import KEY, bmp, hsv, mix, png  # noqa: E402
from make_movies import CLEAR, MOVIES, PALETTE, SIDE, Canvas  # noqa: E402
import make_movies as movies  # noqa: E402

ICON = 42
SYMBOL = 120
SAMPLES = 4  # sub-samples a side when a drawing is scaled

# The moment of each gift's movie that its pictures show (0 first frame, 1 last), and the square
# of the movie's frame they show (left, top, side).
WHOLE = (0, 0, SIDE)
GIFT_MOMENTS = {
    "CAR": ("qiche.swf", 0.5, (12, 14, 70)), "EGG": ("choudan.swf", 1.0, (4, 36, 88)),
    "CLAP": ("guzhang.swf", 0.25, WHOLE), "KISS": ("xiangwen.swf", 1.0, WHOLE),
    "BEER": ("pijiu.swf", 0.6, (10, 10, 76)), "CAKE": ("dangao.swf", 0.0, (10, 12, 76)),
    "RING": ("zuanjie.swf", 0.25, (14, 12, 70)), "BEAT": ("baoda.swf", 0.6, WHOLE),
    "BOMB": ("zhadan.swf", 0.3, (12, 14, 68)), "SMOKE": ("xiangyan.swf", 0.3, WHOLE),
    "VILLA": ("bieshu.swf", 1.0, (8, 8, 80)), "BRICK": ("zhuantou.swf", 0.5, (35, 8, 36)),
    "FLOWER": ("xianhua.swf", 1.0, (8, 12, 80)),
}

# 5 x 7 marks of the cards, one string a row.
GLYPHS = {
    "x": [".....", ".....", "X...X", ".X.X.", "..X..", ".X.X.", "X...X"],
    "2": [".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"],
    "4": ["...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."],
    "0": [".XXX.", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", ".XXX."],
    "-": [".....", ".....", ".....", "XXXXX", ".....", ".....", "....."],
    "V": ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
    "I": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "XXXXX"],
    "P": ["XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."],
    "%": ["XX..X", "XX.X.", "...X.", "..X..", ".X...", ".X.XX", "X..XX"],
}


def text(c, label, cx, cy, scale, colour):
    width = len(label) * 6 * scale - scale
    left, top = cx - width / 2, cy - 7 * scale / 2
    for i, ch in enumerate(label):
        for row, line in enumerate(GLYPHS[ch]):
            for col, mark in enumerate(line):
                if mark == "X":
                    x = left + (i * 6 + col) * scale
                    y = top + row * scale
                    c.rect(x, y, x + scale, y + scale, colour)


def card(c, colour, edge):
    """A card standing slightly turned: a rounded face and a darker rim."""
    c.rect(20, 10, 76, 86, edge)
    for cx, cy in ((22, 12), (74, 12), (22, 84), (74, 84)):
        c.circle(cx, cy, 2, edge)
    c.rect(23, 13, 73, 83, colour)
    c.rect(23, 13, 73, 20, movies.WHITE)


def loudspeaker(c, size, colour):
    c.rect(28, 40, 40, 58, movies.GREY)
    c.triangle((38, 42), (38, 56), (38 + size, 49 - size * 0.8), colour)
    c.triangle((38, 56), (38 + size, 49 + size * 0.8), (38 + size, 49 - size * 0.8), colour)
    cx = 38 + size
    for arc in range(2):
        radius = 6 + arc * 7
        for y in range(49 - radius, 50 + radius):
            for x in range(cx, cx + radius + 1):
                if (radius - 2) ** 2 <= (x - cx) ** 2 + (y - 49) ** 2 <= radius ** 2:
                    c.put(x, y, movies.BLUE)


def shield(c, colour):
    c.rect(32, 30, 64, 56, colour)
    c.triangle((32, 55), (64, 55), (48, 76), colour)
    c.rect(45, 36, 51, 66, movies.WHITE)
    c.rect(37, 44, 59, 50, movies.WHITE)


def amulet(c):
    c.ring(48, 32, 8, 5, movies.GOLD)
    c.ellipse(48, 56, 14, 18, movies.RED)
    c.ellipse(48, 56, 8, 11, movies.GOLD)
    c.star(48, 56, 6, 3, movies.RED)


def diamond(c, colour):
    c.triangle((30, 44), (66, 44), (48, 72), colour)
    c.rect(34, 36, 62, 44, colour)
    c.triangle((30, 44), (34, 36), (34, 44), colour)
    c.triangle((66, 44), (62, 36), (62, 44), colour)
    c.rect(40, 38, 44, 42, movies.WHITE)


def tool_cards():
    def with_card(face, edge, mark):
        def draw(c):
            card(c, face, edge)
            mark(c)
        return draw
    W = movies
    return {
        "TWO_SCORE_CARD": with_card(W.YELLOW, W.ORANGE, lambda c: text(c, "x2", 48, 52, 4, W.RED)),
        "FOUR_SCORE_CARD": with_card(W.ORANGE, W.DARK_RED, lambda c: text(c, "x4", 48, 52, 4, W.WHITE)),
        "SCORE_CLEAR": with_card(W.LIGHT_BLUE, W.BLUE, lambda c: text(c, "-0", 48, 52, 4, W.DARK_RED)),
        "ESCAPE_CLEAR": with_card(W.GREEN, W.BLACK, lambda c: text(c, "%0", 48, 52, 4, W.WHITE)),
        "TRUMPET": with_card(W.LIGHT_BLUE, W.BLUE, lambda c: loudspeaker(c, 14, W.BLUE)),
        "TYPHON": with_card(W.PINK, W.DARK_RED, lambda c: loudspeaker(c, 22, W.RED)),
        "GUARDKICK_CARD": with_card(W.LIGHT_GREY, W.GREY, lambda c: shield(c, W.BLUE)),
        "POSSESS": with_card(W.YELLOW, W.BROWN, amulet),
        "WHITERING_CARD": with_card(W.LIGHT_GREY, W.GREY, lambda c: diamond(c, W.WHITE)),
        "YELLOWRING_CARD": with_card(W.YELLOW, W.GOLD, lambda c: diamond(c, W.GOLD)),
        "BLUERING_CARD": with_card(W.LIGHT_BLUE, W.BLUE, lambda c: diamond(c, W.BLUE)),
        "REDRING_CARD": with_card(W.PINK, W.RED, lambda c: diamond(c, W.RED)),
        "VIPROOM_CARD": with_card(W.PURPLE, W.BLACK, lambda c: text(c, "VIP", 48, 52, 4, W.GOLD)),
    }


def drawings():
    """Each prop's picture as a 96 x 96 canvas of palette indices and the square of it shown, by
    resource suffix."""
    result = {}
    for suffix, (movie, moment, square) in GIFT_MOMENTS.items():
        canvas = Canvas()
        MOVIES[movie](canvas, moment)
        result[suffix] = (canvas, square)
    for suffix, draw in tool_cards().items():
        canvas = Canvas()
        draw(canvas)
        result[suffix] = (canvas, WHOLE)
    return result


def sampler(picture, side, inset=0):
    """pixel(x, y) -> (r, g, b, a) of a square of the canvas scaled into a side x side square,
    averaged over sub-samples; `inset` pixels stay free around the picture."""
    canvas, (left, top, square) = picture
    span = side - 2 * inset

    def pixel(x, y):
        total = [0, 0, 0, 0]
        for sy in range(SAMPLES):
            for sx in range(SAMPLES):
                u = left + (x - inset + (sx + 0.5) / SAMPLES) * square / span
                v = top + (y - inset + (sy + 0.5) / SAMPLES) * square / span
                if 0 <= u < SIDE and 0 <= v < SIDE:
                    index = canvas.pixels[int(v) * SIDE + int(u)]
                    if index != CLEAR:
                        r, g, b = PALETTE[index]
                        total[0] += r
                        total[1] += g
                        total[2] += b
                        total[3] += 1
        count = total[3]
        if not count:
            return (0, 0, 0, 0)
        return (round(total[0] / count), round(total[1] / count), round(total[2] / count),
                round(255 * count / (SAMPLES * SAMPLES)))
    return pixel


def over(top, bottom):
    """top (r, g, b, a) composited over bottom (r, g, b, a)."""
    ta, ba = top[3] / 255, bottom[3] / 255
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0, 0, 0, 0)
    rgb = [round((t * ta + b * ba * (1 - ta)) / a) for t, b in zip(top[:3], bottom[:3])]
    return (*rgb, round(a * 255))


def icon_strip(picture):
    """Normal, hover (lit, on a pale disc) and pressed (darker, one pixel down and right)."""
    picture = sampler(picture, ICON, inset=2)

    def pixel(x, y):
        state, fx = divmod(x, ICON)
        if state == 0:
            return picture(fx, y)
        if state == 1:
            r, g, b, a = picture(fx, y)
            lit = (*mix((r, g, b), (255, 255, 255), 0.2), a)
            distance = ((fx - 20.5) ** 2 + (y - 20.5) ** 2) ** 0.5
            glow = (*hsv(50, 0.35, 1.0), max(0, round(140 * (1 - distance / 21)))) if distance < 21 else (0, 0, 0, 0)
            return over(lit, glow)
        r, g, b, a = picture(fx - 1, y - 1)
        return (*mix((r, g, b), (0, 0, 0), 0.2), a)
    return pixel


def symbol(picture):
    """The picture on a soft rounded plate."""
    picture = sampler(picture, SYMBOL, inset=8)

    def pixel(x, y):
        dx = max(0, abs(x - 59.5) - 50)
        dy = max(0, abs(y - 59.5) - 50)
        inside = (dx * dx + dy * dy) ** 0.5 <= 8
        plate = (*mix(hsv(203, 0.05, 1.0), hsv(203, 0.20, 0.95), y / 119), 255) if inside else (0, 0, 0, 0)
        return over(picture(x, y), plate)
    return pixel


def button_strip(mark):
    """Five 22 x 22 frames (normal, pressed, unused, hover, disabled) with a mark(fx, fy) giving
    its colour or None."""
    looks = [(0.20, 0.98), (0.55, 0.82), (0.20, 0.98), (0.35, 1.0), (0.0, 0.88)]

    def pixel(x, y):
        frame, fx = divmod(x, 22)
        if fx in (0, 21) and y in (0, 21):
            return KEY
        s, v = looks[frame]
        if fx in (0, 21) or y in (0, 21):
            return hsv(203, 0.7 if frame != 4 else 0.0, 0.55)
        colour = mark(fx - (frame == 1), y - (frame == 1))
        if colour is not None:
            return colour if frame != 4 else mix(colour, (200, 200, 200), 0.7)
        return mix(hsv(203, s * 0.4, v), hsv(203, s, v * 0.94), y / 21)
    return pixel


def smiley(fx, fy):
    distance = ((fx - 10.5) ** 2 + (fy - 10.5) ** 2) ** 0.5
    if distance > 7.5:
        return None
    eye = fy == 8 and fx in (8, 13)
    mouth = 12 <= fy <= 13 and 8 <= fx <= 13 and (fy == 13 or fx in (8, 13))
    if eye or mouth or distance > 6.7:
        return (90, 60, 10)
    return (250, 210, 40)


def colour_wheel(fx, fy):
    if not (5 <= fx <= 16 and 5 <= fy <= 16):
        return None
    if fx in (5, 16) or fy in (5, 16):
        return (60, 60, 60)
    quarter = (fx >= 11) + 2 * (fy >= 11)
    return [(220, 40, 40), (40, 160, 60), (40, 90, 220), (240, 200, 30)][quarter]


def main():
    for suffix, picture in drawings().items():
        name = suffix.lower()
        png(f"image_{name}.png", 3 * ICON, ICON, icon_strip(picture))
        png(f"symbol_{name}.png", SYMBOL, SYMBOL, symbol(picture))
    bmp("trumpet_expression.bmp", 5 * 22, 22, button_strip(smiley))
    bmp("trumpet_color.bmp", 5 * 22, 22, button_strip(colour_wheel))


if __name__ == "__main__":
    main()
