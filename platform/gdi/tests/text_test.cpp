// Text through the mapped fonts: metrics and extents of ASCII and GBK strings, what TextOut
// writes (colour, alpha 0, the opaque background), DrawText's layout flags and the CDC members.
#include <afxwin.h>

#include <gtest/gtest.h>

#include "canvas.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The comparisons in these tests need this exact value: text is written with alpha 0, so even
// white text on this ground differs from an untouched pixel.
constexpr uint32_t kWhite = 0xFFFFFFFF;  // opaque white, so that a written pixel shows by its alpha

struct Canvas : tq::Canvas {
  Canvas(int w, int h) : tq::Canvas(w, h, kWhite) {}
  // The box of pixels the text touched (alpha no longer 0xFF); empty when none.
  RECT ink() const {
    // The box starts inside out, with left and top at the far corner and right and bottom at 0, so
    // the first written pixel sets its four sides. On an untouched canvas it stays that way, and
    // the tests read right == 0, or left not below right, as nothing drawn.
    RECT r{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) != kWhite) r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y),
                                          std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
    return r;
  }
  std::vector<uint32_t> pixels() const { return std::vector<uint32_t>(bits, bits + width * height); }
};

// Keeps a font selected for the length of a scope. The destructor puts the previous object back
// before deleting the font, because a font must not be deleted while a DC holds it. Declare it
// after its canvas, so that it lets go of the DC before the canvas is destroyed.
struct ScopedFont {
  HFONT font;
  HGDIOBJ old;
  HDC dc;
  ScopedFont(HDC d, const char* face, int height, int weight = FW_NORMAL, BYTE quality = DEFAULT_QUALITY) : dc(d) {
    font = CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH, face);
    old = SelectObject(dc, font);
  }
  ~ScopedFont() {
    SelectObject(dc, old);
    DeleteObject(font);
  }
};

// The length passed is in bytes, so a hanzi counts as two. A failed call marks the test as failed
// but does not stop it.
SIZE extent(HDC dc, const char* text) {
  SIZE s{};
  EXPECT_TRUE(GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &s));
  return s;
}

TEST(TextMetrics, ChineseFacesMapToTheCjkFaceWithFullWidthHanzi) {
  Canvas c(4, 4);
  // A negative height asks for the character height without the internal leading, so the cell
  // comes out taller: -12 gives a 16-pixel cell, 16 - 12 = 4 of them internal leading, while a
  // hanzi is 12 wide.
  struct Case {
    const char* face;
    int height;
    LONG cellHeight;
    LONG hanziWidth;
  } cases[] = {{"宋体", -12, 16, 12}, {"宋体", -16, 20, 16}, {"黑体", -12, 16, 12}, {"黑体", -24, 30, 24}};
  for (const Case& k : cases) {
    ScopedFont f(c.dc, k.face, k.height);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, k.cellHeight) << k.height;
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight + k.height);
    EXPECT_EQ(extent(c.dc, "中文字").cx, 3 * k.hanziWidth);
    EXPECT_EQ(extent(c.dc, "中文字").cy, k.cellHeight);
    // Latin letters are narrower than a hanzi, and a mixed string adds up.
    const LONG latin = extent(c.dc, "Hello").cx;
    EXPECT_GT(latin, 0);
    EXPECT_LT(latin, 5 * k.hanziWidth);
    EXPECT_EQ(extent(c.dc, "Hello中文字").cx, latin + 3 * k.hanziWidth);
  }
}

TEST(TextMetrics, PositiveHeightIsTheCellHeight) {
  Canvas c(4, 4);
  ScopedFont f(c.dc, "宋体", 20);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
  EXPECT_NEAR(tm.tmHeight, 20, 1);
}

TEST(TextMetrics, CharWidthsExtraSpacingAndBold) {
  Canvas c(4, 4);
  ScopedFont f(c.dc, "宋体", -12);
  INT widths[3] = {};
  ASSERT_TRUE(GetCharWidth32(c.dc, 'A', 'C', widths));
  EXPECT_EQ(widths[0] + widths[1] + widths[2], extent(c.dc, "ABC").cx);
  const auto* zhong = reinterpret_cast<const unsigned char*>("中");
  INT hanzi = 0;
  // A double-byte character is passed as one code with its lead byte high. Reading the bytes as
  // unsigned keeps values above 0x7F from turning negative before the shift.
  ASSERT_TRUE(GetCharWidth32(c.dc, zhong[0] << 8 | zhong[1], zhong[0] << 8 | zhong[1], &hanzi));
  EXPECT_EQ(hanzi, 12);
  ABC abc{};
  ASSERT_TRUE(GetCharABCWidths(c.dc, 'W', 'W', &abc));
  // The three parts add up to the advance. abcB is unsigned, so it is cast to let a negative abcA
  // or abcC take part in the sum.
  EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, extent(c.dc, "W").cx);

  const LONG plain = extent(c.dc, "ABC").cx;
  // The call returns the previous spacing, 0 on a new DC. The spacing follows each character, the
  // last one included: three letters gain 3 * 2 = 6 pixels and two hanzi 2 * 2 = 4.
  EXPECT_EQ(SetTextCharacterExtra(c.dc, 2), 0);
  EXPECT_EQ(extent(c.dc, "ABC").cx, plain + 6);
  EXPECT_EQ(extent(c.dc, "中文").cx, 24 + 4);
  // Without this reset the bold measurement below would still include the 6 extra pixels.
  SetTextCharacterExtra(c.dc, 0);

  ScopedFont bold(c.dc, "宋体", -12, FW_BOLD);
  EXPECT_EQ(extent(c.dc, "ABC").cx, plain + 3);  // synthetic bold widens every glyph by one pixel
}

TEST(TextMetrics, BadHandlesAndArgumentsFail) {
  SIZE s{};
  // Cleared first, so that the code read below can only come from the failing call.
  SetLastError(0);
  EXPECT_FALSE(GetTextExtentPoint32(reinterpret_cast<HDC>(0x1234), "a", 1, &s));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  Canvas c(4, 4);
  EXPECT_FALSE(GetTextExtentPoint32(c.dc, "a", -1, &s));
  EXPECT_FALSE(GetTextMetrics(c.dc, nullptr));
  INT w = 0;
  EXPECT_FALSE(GetCharWidth32(c.dc, 'B', 'A', &w));
  // A null string fails here because the count is not 0; with a count of 0 it would be accepted.
  EXPECT_FALSE(TextOut(c.dc, 0, 0, nullptr, 3));
}

TEST(TextOutput, WritesTheTextColourWithAlphaZeroInsideTheCellOnly) {
  Canvas c(80, 24);
  ScopedFont f(c.dc, "宋体", -12, FW_NORMAL);
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, RGB(0x10, 0x20, 0x30));
  // The count is in bytes: two for the hanzi and one for the letter.
  ASSERT_TRUE(TextOut(c.dc, 5, 4, "中A", 3));
  const SIZE s = extent(c.dc, "中A");
  RECT ink = c.ink();
  ASSERT_LT(ink.left, ink.right);
  EXPECT_GE(ink.left, 5);
  EXPECT_GE(ink.top, 4);
  EXPECT_LE(ink.right, 5 + s.cx);
  EXPECT_LE(ink.bottom, 4 + s.cy);
  // 宋体 at 12 pixels comes from the face's embedded bitmaps: every pixel is text or untouched.
  for (uint32_t p : c.pixels()) EXPECT_TRUE(p == kWhite || p == 0x00102030) << std::hex << p;
}

TEST(TextOutput, OpaqueModeFillsTheCellWithTheBackgroundColour) {
  Canvas c(60, 24);
  ScopedFont f(c.dc, "宋体", -12);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 0xFF));
  SetTextColor(c.dc, RGB(0xFF, 0, 0));
  // Background pixels are written with alpha 0 too, so the ink box below measures the filled cell
  // and not the shapes of the letters.
  ASSERT_TRUE(TextOut(c.dc, 2, 3, "ab", 2));
  const SIZE s = extent(c.dc, "ab");
  EXPECT_EQ(c.ink().left, 2);
  EXPECT_EQ(c.ink().top, 3);
  EXPECT_EQ(c.ink().right, 2 + s.cx);
  EXPECT_EQ(c.ink().bottom, 3 + s.cy);
  // COLORREF keeps blue in its high byte and the pixel keeps it in its low byte, so RGB(0, 0,
  // 0xFF) arrives as 0x000000FF.
  EXPECT_EQ(c.at(2, 3), 0x000000FFu);  // blue, alpha 0
  EXPECT_EQ(c.at(1, 3), kWhite);
}

TEST(TextOutput, AlignmentMovesTheCell) {
  struct Case {
    UINT align;
    int dx;  // the cell's left edge from x, in text widths
    int dy;  // the cell's top from y: 0 top, 1 bottom, 2 baseline
  } cases[] = {{TA_LEFT | TA_TOP, 0, 0}, {TA_RIGHT | TA_TOP, -1, 0}, {TA_LEFT | TA_BOTTOM, 0, 1},
               {TA_LEFT | TA_BASELINE, 0, 2}};
  for (const Case& k : cases) {
    Canvas c(100, 60);
    ScopedFont f(c.dc, "宋体", -12);
    // A new DC starts in OPAQUE mode, so the black background fills the cell and the corner of the
    // ink is the corner of the cell.
    SetBkColor(c.dc, RGB(0, 0, 0));
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    const SIZE s = extent(c.dc, "abc");
    SetTextAlign(c.dc, k.align);
    ASSERT_TRUE(TextOut(c.dc, 50, 30, "abc", 3));
    EXPECT_EQ(c.ink().left, 50 + k.dx * s.cx) << k.align;
    // With y = 30 and a 16-pixel cell, TA_BOTTOM puts the top at 30 - 16 = 14; the baseline case
    // goes up by the ascent only.
    const LONG top = k.dy == 0 ? 30 : k.dy == 1 ? 30 - tm.tmHeight : 30 - tm.tmAscent;
    EXPECT_EQ(c.ink().top, top) << k.align;
  }
}

TEST(TextOutput, ExtTextOutClipsAndFillsItsRectangle) {
  Canvas c(60, 20);
  ScopedFont f(c.dc, "宋体", -12);
  SetBkMode(c.dc, TRANSPARENT);
  SetBkColor(c.dc, RGB(0, 0xFF, 0));
  RECT r{10, 2, 20, 18};
  // In TRANSPARENT mode only ETO_OPAQUE paints a background, so the ink must be exactly the
  // rectangle. The text runs from x = 0 to 36 and would show on both sides of it without
  // ETO_CLIPPED.
  ASSERT_TRUE(ExtTextOut(c.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "中文字", 6, nullptr));
  EXPECT_EQ(c.ink().left, 10);
  EXPECT_EQ(c.ink().right, 20);
  EXPECT_EQ(c.ink().top, 2);
  EXPECT_EQ(c.ink().bottom, 18);
  EXPECT_EQ(c.at(19, 17), 0x0000FF00u);
}

class DrawTextLayout : public ::testing::Test {
 protected:
  // Must stay above `f`, whose initialiser uses the canvas's DC and whose destructor must run
  // first.
  Canvas c{200, 100};
  ScopedFont f{c.dc, "宋体", -12};
  TEXTMETRIC tm{};
  void SetUp() override {
    GetTextMetrics(c.dc, &tm);
    SetBkMode(c.dc, TRANSPARENT);
  }
  // The rectangle is taken by value, so callers can pass a temporary and read the measured one
  // from the result.
  RECT calc(const char* text, RECT r, UINT format) {
    DrawText(c.dc, text, -1, &r, format | DT_CALCRECT);
    return r;
  }
  // The pixels a TextOut of `text` at (x, y) gives on a fresh canvas.
  std::vector<uint32_t> textOutPixels(const char* text, int x, int y) {
    // The same size, font and background mode make the two pixel vectors directly comparable, so
    // the DrawText tests check placement against TextOut and need no stored images.
    Canvas other(c.width, c.height);
    ScopedFont same(other.dc, "宋体", -12);
    SetBkMode(other.dc, TRANSPARENT);
    TextOut(other.dc, x, y, text, static_cast<int>(std::strlen(text)));
    return other.pixels();
  }
};

TEST_F(DrawTextLayout, CalcRectMeasuresWithoutDrawing) {
  RECT r = calc("中文ab", RECT{10, 10, 200, 10}, DT_SINGLELINE);
  EXPECT_EQ(r.right - r.left, extent(c.dc, "中文ab").cx);
  EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
  EXPECT_EQ(c.ink().right, 0);
  // Lines break at '\n', and with DT_WORDBREAK at spaces and beside hanzi.
  EXPECT_EQ(calc("one\ntwo\nthree", RECT{0, 0, 200, 0}, 0).bottom, 3 * tm.tmHeight);
  const LONG word = extent(c.dc, "word").cx;
  // A space may pass the right edge without forcing a break, so "word " still fits into word + 2,
  // and the space is then left out of the measured width.
  RECT wrapped = calc("word word word", RECT{0, 0, word + 2, 0}, DT_WORDBREAK);
  EXPECT_EQ(wrapped.bottom, 3 * tm.tmHeight);
  EXPECT_EQ(wrapped.right, word);
  // Three hanzi take 36 of the 40 pixels and a fourth would need 48, so six of them make two
  // lines.
  EXPECT_EQ(calc("中文中文中文", RECT{0, 0, 40, 0}, DT_WORDBREAK).bottom, 2 * tm.tmHeight);
  // A prefix '&' takes no room; "&&" is one ampersand; DT_NOPREFIX keeps them.
  EXPECT_EQ(calc("&File", RECT{0, 0, 200, 0}, DT_SINGLELINE).right, extent(c.dc, "File").cx);
  EXPECT_EQ(calc("a&&b", RECT{0, 0, 200, 0}, DT_SINGLELINE).right, extent(c.dc, "a&b").cx);
  EXPECT_EQ(calc("&File", RECT{0, 0, 200, 0}, DT_SINGLELINE | DT_NOPREFIX).right, extent(c.dc, "&File").cx);
  // Tabs stop every eight average widths.
  EXPECT_EQ(calc("a\tb", RECT{0, 0, 200, 0}, DT_SINGLELINE | DT_EXPANDTABS).right,
            8 * tm.tmAveCharWidth + extent(c.dc, "b").cx);
}

TEST_F(DrawTextLayout, HorizontalAndVerticalPlacement) {
  const SIZE s = extent(c.dc, "ab中");
  // The rectangle is 160 by 80, so a 16-pixel line centred vertically starts at 10 + (80 - 16) / 2
  // = 42.
  struct Case {
    UINT format;
    LONG left;
    LONG top;
  } cases[] = {{DT_SINGLELINE, 20, 10},
               {DT_SINGLELINE | DT_RIGHT, 180 - s.cx, 10},
               {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 20 + (160 - s.cx) / 2, 10 + (80 - s.cy) / 2},
               {DT_SINGLELINE | DT_BOTTOM, 20, 90 - s.cy}};
  for (const Case& k : cases) {
    RECT r{20, 10, 180, 90};
    const int h = DrawText(c.dc, "ab中", -1, &r, k.format);
    EXPECT_EQ(c.pixels(), textOutPixels("ab中", k.left, k.top)) << k.format;
    // For DT_VCENTER and DT_BOTTOM the result reaches from the rectangle's top to the bottom of
    // the text: 32 + 16 = 48 when centred and 64 + 16 = 80 at the bottom. Otherwise it is the text
    // height.
    EXPECT_EQ(h, (k.format & (DT_VCENTER | DT_BOTTOM)) ? k.top - 10 + s.cy : s.cy);
    // Wiped so that the next case is compared without this one's text.
    for (int i = 0; i < c.width * c.height; ++i) c.bits[i] = kWhite;
  }
}

TEST_F(DrawTextLayout, EllipsesShortenWhatDoesNotFit) {
  // The room is exactly the width of the expected result, so cutting one letter too many or too
  // few shows up as a pixel difference.
  const LONG room = extent(c.dc, "abcdef...").cx;
  RECT r{0, 0, room, 20};
  DrawText(c.dc, "abcdefghijklmnop", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(c.pixels(), textOutPixels("abcdef...", 0, 0));

  for (int i = 0; i < c.width * c.height; ++i) c.bits[i] = kWhite;
  const char* path = "C:\\games\\cards\\table.exe";
  // The last path component stays whole and letters are taken from the end of what precedes it.
  const LONG pathRoom = extent(c.dc, "C:\\g...\\table.exe").cx;
  RECT p{0, 0, pathRoom, 20};
  DrawText(c.dc, path, -1, &p, DT_SINGLELINE | DT_PATH_ELLIPSIS);
  EXPECT_EQ(c.pixels(), textOutPixels("C:\\g...\\table.exe", 0, 0));

  // Text that fits is left alone.
  EXPECT_EQ(calc("abc", RECT{0, 0, 100, 0}, DT_SINGLELINE | DT_END_ELLIPSIS).right, extent(c.dc, "abc").cx);
}

TEST_F(DrawTextLayout, ClipsToTheRectangleUnlessNoClip) {
  RECT r{10, 10, 30, 40};
  DrawText(c.dc, "中文中文中文", -1, &r, DT_SINGLELINE);
  EXPECT_LE(c.ink().right, 30);
  RECT r2{10, 50, 30, 80};
  // The ink box covers both draws. The first was held to x < 30, so anything further right comes
  // from this one, whose six hanzi run from 10 to 82.
  DrawText(c.dc, "中文中文中文", -1, &r2, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(c.ink().right, 30);
}

TEST(TextMfc, CdcMembersDrawAndMeasureCStrings) {
  Canvas canvas(120, 30);
  CDC* dc = CDC::FromHandle(canvas.dc);
  CFont font;
  // The size is in tenths of a point, so 90 is 9 points, and 9 * 96 / 72 = 12 pixels.
  ASSERT_TRUE(font.CreatePointFont(90, "宋体"));
  CFont* old = dc->SelectObject(&font);
  TEXTMETRIC tm{};
  ASSERT_TRUE(dc->GetTextMetrics(&tm));
  EXPECT_EQ(tm.tmHeight, 16);  // 9 points on a 96-dpi screen are 12 pixels
  CString text("牌局A");
  CSize size = dc->GetTextExtent(text);
  EXPECT_EQ(size.cx, extent(canvas.dc, "牌局A").cx);
  CRect r(0, 0, 120, 30);
  dc->SetBkMode(TRANSPARENT);
  // The line is centred in 30 rows: 7 above it plus its own 16 give 23.
  EXPECT_EQ(dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER), (30 - 16) / 2 + 16);
  EXPECT_TRUE(dc->TextOut(0, 0, text));
  EXPECT_LT(canvas.ink().left, canvas.ink().right);
  // The font must leave the DC before `font` goes out of scope, since the CFont destructor deletes
  // the GDI object.
  dc->SelectObject(old);
}

}  // namespace
