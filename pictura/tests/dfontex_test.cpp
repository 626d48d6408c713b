// Text drawing with GDI (no drawing engine).
#include "DFontEx.h"
#include "PicturaTesting.h"

namespace {

using namespace pictura_test;

// A single pixel that differs from the background is enough for false.
bool untouched(const tq::Canvas& canvas) {
  for (uint32_t p : colours(canvas)) {
    if (p != bgr(kBackground)) return false;
  }
  return true;
}

// Bytes below A0 count half the height, rounded down, so 13 gives 6. Where char is signed, 0xA0
// arrives as -96, so the limit has to be applied to the unsigned value.
TEST(FontWidths, BytesFromA0CountTheHeight) {
  EXPECT_EQ(CDFontEx::GetCharLength(static_cast<char>(0xA0), 12), 12);
  EXPECT_EQ(CDFontEx::GetCharLength(static_cast<char>(0x9F), 12), 6);
  EXPECT_EQ(CDFontEx::GetCharLength('a', 13), 6);
}

TEST(FontDrawing, NothingIsDrawnWithoutAWindow) {
  tq::Canvas canvas(80, 30, bgr(kBackground));
  // CreateFontA is not called, so this font has no window; the static form below is given a null
  // one.
  CDFontEx font;
  RECT rect{0, 0, 80, 30};
  font.DrawTextA(CDC::FromHandle(canvas.dc), "Hello", &rect, RGB(0, 0, 0), DT_LEFT);
  font.DrawTextA(CDC::FromHandle(canvas.dc), "Hello", 2, 2, RGB(0, 0, 0), DT_LEFT);
  CDFontEx::DrawTextA(nullptr, CDC::FromHandle(canvas.dc), 12, 400, "Hello", 2, 2, RGB(0, 0, 0), DT_LEFT);
  EXPECT_TRUE(untouched(canvas));
}

TEST(FontDrawing, GdiDrawsAndRestoresTheDC) {
  TestWindow window(10, 10);
  tq::Canvas canvas(120, 40, bgr(kBackground));
  CDC* dc = CDC::FromHandle(canvas.dc);
  // Neither value is a DC's default, so a draw that put back the defaults, or nothing, would be
  // caught.
  dc->SetTextColor(RGB(1, 2, 3));
  dc->SetTextAlign(TA_BASELINE);
  CDFontEx font;
  ASSERT_TRUE(font.CreateFontA(window.wnd(), "宋体", 12, 400));
  RECT rect{0, 0, 120, 20};
  font.DrawTextA(dc, "Hi 你好", &rect, RGB(255, 255, 255), DT_LEFT | DT_TOP);
  EXPECT_FALSE(untouched(canvas));
  EXPECT_EQ(dc->GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(dc->GetTextAlign(), static_cast<UINT>(TA_BASELINE));
  font.DeleteFont();
}

TEST(FontDrawing, PointFormsAlignByTheFlags) {
  TestWindow window(10, 10);
  struct Case {
    UINT flags;
    bool leftOfX;  // drawn before the point
    bool rightOfX;
  } cases[] = {{DT_LEFT, false, true}, {DT_RIGHT, true, false}, {DT_CENTER, true, true}};
  // The point is at x 100. Left-aligned text may mark only pixels to its right, right-aligned text
  // only those to its left, and centred text has to mark both sides.
  for (const Case& c : cases) {
    tq::Canvas canvas(200, 30, bgr(kBackground));
    CDFontEx::DrawTextA(window.wnd(), CDC::FromHandle(canvas.dc), 12, 400, "WWWW", 100, 5, RGB(0, 0, 0), c.flags);
    bool left = false;
    bool right = false;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 200; ++x) {
        if ((canvas.at(x, y) & 0xFFFFFF) == bgr(kBackground)) continue;
        left |= x < 98;  // a pixel's margin either side of the point
        right |= x > 102;
      }
    }
    EXPECT_EQ(left, c.leftOfX) << c.flags;
    EXPECT_EQ(right, c.rightOfX) << c.flags;
  }
  tq::Canvas canvas(100, 30, bgr(kBackground));
  RECT rect{0, 0, 100, 30};
  // The static form with a rectangle draws even with a null window, unlike the one with a point.
  CDFontEx::DrawTextA(nullptr, CDC::FromHandle(canvas.dc), 12, 400, "WW", &rect, RGB(0, 0, 0), DT_LEFT);
  EXPECT_FALSE(untouched(canvas));
}

}  // namespace
