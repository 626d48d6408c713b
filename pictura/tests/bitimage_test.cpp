// Bitmaps drawn with GDI (no drawing engine): clipping, the colour-keyed, alpha and keyed alpha
// draws with their arithmetic, tiling, regions, loading from the right module.
#include "BitImage.h"
#include "BitImageEx.h"
#include "Flatdraw.h"
#include "PicturaTesting.h"

namespace {

using namespace pictura_test;

constexpr uint32_t kRed = 0xC80000;   // the key bitmap's left half, RGB(200, 0, 0)
constexpr uint32_t kBlue = 0x0000C8;  // its right half
// bgr() puts red in the high byte, as the canvas pixels have it, while a COLORREF keeps red in the
// low byte.
const uint32_t kGrey = bgr(kBackground);

// Gives each test a fresh grey canvas and the key bitmap. The tests count on its layout: columns 0
// to 2 are red, column 3 has the key colour, blue starts at column 4, and row 7 is wholly
// key-coloured.
class Bitmaps : public ::testing::Test {
 protected:
  void SetUp() override {
    image.LoadFromResource(programModule(), 100);
    ASSERT_EQ(image.GetWidth(), 8);
  }
  // The top byte is masked off so that comparisons rest on the colour alone.
  uint32_t at(int x, int y) const { return canvas.at(x, y) & 0xFFFFFF; }
  CDC* dc() { return CDC::FromHandle(canvas.dc); }

  tq::Canvas canvas{32, 24, bgr(kBackground)};
  CBitImage image;
};

// The pixel checks below read what GDI drew into a canvas, so they need a program without the
// engine.
TEST_F(Bitmaps, TheEngineIsAbsent) { EXPECT_EQ(CFlatdraw::GetFlatdraw(), nullptr); }

TEST(BitmapClipping, IntersectionCountsTouchingEdges) {
  const CRect clip(10, 10, 20, 20);
  struct Case {
    int x, y, cx, cy;
    bool intersects;
  } cases[] = {
      {0, 0, 10, 10, true},    // touches the top-left corner
      {20, 12, 5, 5, true},    // left edge on the clip's right edge
      {21, 12, 5, 5, false},   // beyond the right edge
      {12, 21, 5, 5, false},   // below
      {0, 12, 9, 5, false},    // ends before the left edge
      {12, 0, 5, 9, false},    // ends above
      {12, 12, 2, 2, true},
  };
  CBitImage image;
  for (const Case& c : cases) {
    EXPECT_EQ(image.IsRectIntersect(clip, c.x, c.y, c.cx, c.cy), c.intersects) << c.x << "," << c.y;
  }
  tagImageRender area{};
  // The draw covers 5 to 15 across and 8 to 18 down, so it starts 5 columns and 2 rows before the
  // clip. What is left is 5 × 8 at (10, 10), and the source start moves by the same amounts: 2 + 5
  // = 7 and 3 + 2 = 5.
  EXPECT_TRUE(image.GetDrawImageArea(5, 8, 10, 10, 2, 3, const_cast<CRect&>(clip), area));
  EXPECT_EQ(area.nXScreen, 10);
  EXPECT_EQ(area.nYScreen, 10);
  EXPECT_EQ(area.cxRender, 5);
  EXPECT_EQ(area.cyRender, 8);
  EXPECT_EQ(area.nXImage, 7);
  EXPECT_EQ(area.nYImage, 5);
}

TEST_F(Bitmaps, TransparentDrawLeavesKeyPixels) {
  // Drawn at (2, 2), so canvas x 5 is the bitmap's column 3 and y 9 is its row 7; x 10 is the
  // first column past it.
  EXPECT_TRUE(image.TransDrawImage(dc(), 2, 2, kKey));
  EXPECT_EQ(at(2, 2), kRed);
  EXPECT_EQ(at(5, 2), kGrey);  // the key column
  EXPECT_EQ(at(6, 2), kBlue);
  EXPECT_EQ(at(6, 9), kGrey);  // the key row
  EXPECT_EQ(at(10, 2), kGrey);
}

TEST_F(Bitmaps, AlphaArithmetic) {
  struct Case {
    BYTE alpha;
    uint32_t red;  // the red half over the grey
  } cases[] = {
      {255, kRed},
      {0, kGrey},
      {128, 0x963131},  // truncate(200 × 0.50196 + 100 × 0.49804) = 150; 100 × 0.49804 = 49
  };
  for (const Case& c : cases) {
    canvas.at(0, 0) = 0;
    // The draw blends with what the canvas holds, so each case has to start from plain grey.
    for (int i = 0; i < canvas.width * canvas.height; ++i) canvas.bits[i] = kGrey;
    EXPECT_TRUE(image.AlphaDrawImage(dc(), 0, 0, 8, 8, 0, 0, c.alpha));
    EXPECT_EQ(at(0, 0), c.red) << int(c.alpha);
    EXPECT_EQ(at(8, 0), kGrey);
  }
}

TEST_F(Bitmaps, KeyedAlphaAt255EqualsTheTransparentDraw) {
  tq::Canvas transparent(32, 24, bgr(kBackground));
  EXPECT_TRUE(image.TransDrawImage(CDC::FromHandle(transparent.dc), 1, 1, 8, 8, 0, 0, kKey));
  EXPECT_TRUE(image.BlendDrawImage(dc(), 1, 1, 8, 8, 0, 0, kKey, 255));
  // Whole canvases are compared, so a pixel changed outside the 8 × 8 area would show as well.
  EXPECT_EQ(colours(canvas), colours(transparent));
  EXPECT_TRUE(image.BlendDrawImage(dc(), 12, 1, 8, 8, 0, 0, kKey, 128));
  // The same mix as in the alpha test: 0x96 is 150 and 0x31 is 49.
  EXPECT_EQ(at(12, 1), 0x963131u);
  EXPECT_EQ(at(15, 1), kGrey);  // the key column stays
}

TEST_F(Bitmaps, StretchedFormsDoubleEachPixel) {
  // At twice the size column 3 covers x 6 and 7, column 4 starts at x 8, and the key row 7 covers
  // y 14 and 15.
  EXPECT_TRUE(image.TransDrawImage(dc(), 0, 0, 16, 16, 0, 0, 8, 8, kKey));
  EXPECT_EQ(at(5, 0), kRed);
  EXPECT_EQ(at(6, 0), kGrey);
  EXPECT_EQ(at(7, 0), kGrey);
  EXPECT_EQ(at(8, 0), kBlue);
  EXPECT_EQ(at(0, 14), kGrey);
  tq::Canvas exact(32, 24, bgr(kBackground));
  tq::Canvas stretched(32, 24, bgr(kBackground));
  // A stretch from 8 × 8 to 8 × 8 scales nothing, so both forms have to agree on every pixel,
  // blending included.
  EXPECT_TRUE(image.AlphaDrawImage(CDC::FromHandle(exact.dc), 3, 3, 8, 8, 0, 0, 99));
  EXPECT_TRUE(image.AlphaDrawImage(CDC::FromHandle(stretched.dc), 3, 3, 8, 8, 0, 0, 8, 8, 99));
  EXPECT_EQ(colours(exact), colours(stretched));
}

// The first two areas only touch the clip box, which the clipping test counts as intersecting
// although no pixel lies inside. Having nothing to draw still has to count as success.
TEST_F(Bitmaps, AreasOutsideTheClipBoxDrawNothingAndSucceed) {
  EXPECT_TRUE(image.TransDrawImage(dc(), 32, 0, 8, 8, 0, 0, kKey));   // left edge on the clip's right edge
  EXPECT_TRUE(image.AlphaDrawImage(dc(), -8, 0, 8, 8, 0, 0, 255));    // right edge on the clip's left edge
  EXPECT_TRUE(image.BlendDrawImage(dc(), 40, 40, 8, 8, 0, 0, kKey, 9));
  for (uint32_t p : colours(canvas)) ASSERT_EQ(p, kGrey);
}

TEST_F(Bitmaps, BitBltShortFormsAlwaysCopy) {
  // A real SRCINVERT would give 0xAC6464 here, since 0xC8 ^ 0x64 is 0xAC and 0 ^ 0x64 is 0x64;
  // plain red shows that the raster operation is not applied.
  EXPECT_NE(image.BitBlt(canvas.dc, 1, 1, SRCINVERT), 0);
  EXPECT_EQ(at(1, 1), kRed);
  // The source starts at column 4, so the first pixel is blue, where NOTSRCCOPY would give
  // 0xFFFF37. The rectangle ends before x 24.
  EXPECT_NE(image.BitBlt(canvas.dc, CRect(20, 0, 24, 4), CPoint(4, 0), NOTSRCCOPY), 0);
  EXPECT_EQ(at(20, 0), kBlue);
  EXPECT_EQ(at(24, 0), kGrey);
}

TEST(BitmapTiles, TilesAreCutAtTheRectangle) {
  CBitImage tile;
  tile.LoadFromResource(programModule(), 101);
  ASSERT_EQ(tile.GetWidth(), 10);
  tq::Canvas canvas(40, 30, bgr(kBackground));
  // Tiles start at offsets 0, 10 and 20 across and at 0 and 10 down, so the last column and row of
  // tiles keep only 5 pixels.
  EXPECT_TRUE(tile.DrawImageTile(CDC::FromHandle(canvas.dc), 2, 3, 25, 15));
  // The expected colour at a place in the tile: (2, 3) gives red 50, green 70, blue 50. An offset
  // in the rectangle maps to it modulo 10, so (24, 14) is the tile's (4, 4).
  auto tilePixel = [](int x, int y) { return static_cast<uint32_t>(((x * 20 + 10) << 16) | ((y * 20 + 10) << 8) | 50); };
  EXPECT_EQ(canvas.at(2, 3) & 0xFFFFFF, tilePixel(0, 0));
  EXPECT_EQ(canvas.at(2 + 12, 3 + 3) & 0xFFFFFF, tilePixel(2, 3));
  EXPECT_EQ(canvas.at(2 + 24, 3 + 14) & 0xFFFFFF, tilePixel(4, 4));  // the last tile is 5 × 5
  EXPECT_EQ(canvas.at(2 + 25, 3) & 0xFFFFFF, bgr(kBackground));
  EXPECT_EQ(canvas.at(2, 3 + 15) & 0xFFFFFF, bgr(kBackground));
  CRect rect(0, 0, 5, 5);
  EXPECT_TRUE(tile.DrawImageTile(CDC::FromHandle(canvas.dc), rect));
  EXPECT_EQ(canvas.at(4, 4) & 0xFFFFFF, tilePixel(4, 4));
}

TEST_F(Bitmaps, RegionsLeaveOutTheKeyColour) {
  CRgn region;
  ASSERT_TRUE(image.CreateImageRegion(region, kKey));
  CRect box;
  region.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 8, 7));  // the last row is wholly key-coloured
  EXPECT_TRUE(region.PtInRegion(2, 0));
  EXPECT_FALSE(region.PtInRegion(3, 0));
  EXPECT_TRUE(region.PtInRegion(4, 6));
  EXPECT_FALSE(region.PtInRegion(0, 7));
  EXPECT_TRUE(region.PtInRegion(7, 3));
  EXPECT_FALSE(region.PtInRegion(3, 6));

  CRgn part;
  // From (2, 1) only 6 columns and 7 rows are left in the image, and the last of those rows is the
  // key row, hence the 6 × 6 box. The region counts from the part's own corner, not the image's.
  ASSERT_TRUE(image.CreateImageRegion(part, 2, 1, 20, 20, kKey));  // cut to the image
  part.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 6, 6));
  EXPECT_FALSE(part.PtInRegion(1, 0));  // the image's column 3
}

TEST(BitmapWithout, NoBitmapFails) {
  CBitImage empty;
  tq::Canvas canvas(8, 8);
  CDC* dc = CDC::FromHandle(canvas.dc);
  EXPECT_FALSE(empty.TransDrawImage(dc, 0, 0, 4, 4, 0, 0, kKey));
  EXPECT_FALSE(empty.AlphaDrawImage(dc, 0, 0, 4, 4, 0, 0, 3));
  EXPECT_FALSE(empty.BlendDrawImage(dc, 0, 0, 4, 4, 0, 0, kKey, 3));
  EXPECT_FALSE(empty.DrawImageTile(dc, 0, 0, 4, 4));
  CRgn region;
  EXPECT_FALSE(empty.CreateImageRegion(region, kKey));
  EXPECT_EQ(empty.BitBlt(canvas.dc, 0, 0, 4, 4, 0, 0), 0);
  // A number the module does not have leaves the image null.
  empty.LoadFromResource(programModule(), 999);
  EXPECT_TRUE(empty.IsNull());
  DWORD pixel = 0;
  EXPECT_FALSE(CBitImage::D2DDrawCustomImage(nullptr, 0, 0, 1, 1, &pixel, 1, 1, 255));
}

// Both modules hold a bitmap under the same number and the same name but of different widths, so
// the width tells which module was read.
TEST(BitmapLoading, ByNumberAndNameInTheModuleGiven) {
  struct Case {
    HINSTANCE module;
    int width;
  } cases[] = {{programModule(), 8}, {probeModule(), 3}};
  for (const Case& c : cases) {
    CBitImage byNumber;
    byNumber.LoadFromResource(c.module, 100);
    EXPECT_EQ(byNumber.GetWidth(), c.width);
    CBitImage byName;
    byName.LoadFromResource(c.module, "KEY_BITMAP");
    EXPECT_EQ(byName.GetWidth(), c.width);
    CBitImageEx bound;
    // The value is 0x10064, whose low 16 bits are 0x64, or 100.
    bound.LoadFromResource(nullptr, c.module, 0x10000 | 100);  // only the low 16 bits name it
    EXPECT_EQ(bound.GetWidth(), c.width);
    // Both conversions have to lead to the same GDI bitmap.
    EXPECT_EQ(static_cast<CBitmap*>(bound)->GetSafeHandle(), static_cast<HBITMAP>(bound));
  }
}

TEST(BitmapLoading, LoadingAgainReleasesTheBitmapHeld) {
  CBitImage image;
  image.LoadFromResource(programModule(), 100);
  HBITMAP first = image;
  ASSERT_NE(first, nullptr);
  image.LoadFromResource(programModule(), 101);
  EXPECT_EQ(image.GetWidth(), 10);
  // GetObjectType returns 0 for a handle that no longer names an object, which shows that the
  // second load deleted the first bitmap.
  EXPECT_EQ(GetObjectType(first), 0u);
  CBitImageEx bound;
  bound.LoadFromResource(nullptr, programModule(), 100);
  first = bound;
  bound.LoadFromResource(nullptr, programModule(), 101);
  EXPECT_EQ(bound.GetWidth(), 10);
  EXPECT_EQ(GetObjectType(first), 0u);
}

}  // namespace
