// Framed backgrounds: borders measured from the pieces, the inner rectangle and placement, and
// the tiling of edges between corners.
#include "SkinFixture.h"

#include "EncircleBMP.h"
#include "EncirclePNG.h"
#include "Resource.h"

using namespace chromeset_test;

namespace {

class EncircleTest : public SkinFixture {
 protected:
  CImage canvas;
  CDC* dc = nullptr;

  void SetUp() override {
    SkinFixture::SetUp();
    ASSERT_TRUE(canvas.Create(120, 80, 32));
    dc = CDC::FromHandle(canvas.GetDC());
    dc->FillSolidRect(0, 0, 120, 80, RGB(1, 2, 3));
  }
  void TearDown() override {
    canvas.ReleaseDC();
    SkinFixture::TearDown();
  }
};

TEST_F(EncircleTest, TheBuiltInFrameMeasuresItsBordersAndPlacesWindowsInside) {
  CEncircleBMP frame;
  ASSERT_TRUE(frame.InitDefaultResource());
  tagEncircleInfo info{};
  frame.GetEncircleInfo(info);
  EXPECT_EQ((std::vector<int>{info.nTBorder, info.nBBorder, info.nLBorder, info.nRBorder}),
            (std::vector<int>{25, 2, 2, 2}));
  CRect outer(0, 0, 100, 100), inner;
  frame.GetEncircleRect(outer, inner);
  EXPECT_EQ(inner, CRect(2, 25, 98, 98));
  EXPECT_FALSE(frame.SetWindowPos(nullptr, outer));
  CWnd nowhere;
  EXPECT_FALSE(frame.SetWindowPos(&nowhere, outer));

  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
  CWnd child;
  ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, 0, 0, 10, 10, host.GetSafeHwnd(), nullptr));
  CRect panel(10, 10, 110, 90);
  EXPECT_TRUE(frame.SetWindowPos(&child, panel));
  CRect placed;
  child.GetWindowRect(&placed);
  host.ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(12, 35, 108, 88));
  HDWP defer = ::BeginDeferWindowPos(1);
  CRect other(0, 0, 50, 60);
  EXPECT_TRUE(frame.DeferWindowPos(&child, defer, other));
  ::EndDeferWindowPos(defer);
  child.GetWindowRect(&placed);
  host.ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(2, 25, 48, 58));
  host.DestroyWindow();
}

TEST_F(EncircleTest, EdgesTileFromTheCornersWithAPartialLastTileAndCornersKeepTheirMagentaTransparent) {
  CEncircleBMP frame;
  frame.InitDefaultResource();
  CRect rc(0, 0, 75, 60);  // top edge from 10 to 65: one whole 30-pixel tile and 25 pixels of the next
  ASSERT_TRUE(frame.DrawEncircleFrame(dc, rc, false));
  EXPECT_EQ(canvas.GetPixel(10, 5), bitmapPixel(IDB_ENCIRCLE_TM, 0, 5));
  EXPECT_EQ(canvas.GetPixel(40, 5), bitmapPixel(IDB_ENCIRCLE_TM, 0, 5));
  EXPECT_EQ(canvas.GetPixel(64, 5), bitmapPixel(IDB_ENCIRCLE_TM, 24, 5));
  EXPECT_EQ(canvas.GetPixel(0, 0), RGB(1, 2, 3));  // a magenta corner pixel is transparent
  EXPECT_EQ(canvas.GetPixel(5, 5), bitmapPixel(IDB_ENCIRCLE_TL, 5, 5));
  EXPECT_EQ(canvas.GetPixel(30, 30), RGB(1, 2, 3));  // the inside is not drawn
  // The bottom-right corner is 8 × 37 and reaches above the right edge's start, so the right
  // edge has no tile; the corner's magenta shows what lies below it.
  EXPECT_EQ(canvas.GetPixel(67, 40), bitmapPixel(IDB_ENCIRCLE_BR, 0, 17));
  EXPECT_EQ(canvas.GetPixel(74, 40), RGB(1, 2, 3));

  // Recoloured with the skin colour when asked.
  skin(120);
  ASSERT_TRUE(frame.DrawEncircleFrame(dc, rc, true));
  EXPECT_EQ(canvas.GetPixel(40, 5), bitmapPixel(IDB_ENCIRCLE_TM, 0, 5, 120));
}

TEST_F(EncircleTest, ANarrowRectangleDrawsNoTopTilesAndTheCornersOverlap) {
  CEncircleBMP frame;
  frame.InitDefaultResource();
  CRect rc(0, 0, 15, 60);
  ASSERT_TRUE(frame.DrawEncircleFrame(dc, rc, RGB(255, 0, 255)));
  EXPECT_EQ(canvas.GetPixel(6, 5), bitmapPixel(IDB_ENCIRCLE_TR, 1, 5));  // the right corner over the left
  EXPECT_EQ(canvas.GetPixel(20, 5), RGB(1, 2, 3));
}

TEST_F(EncircleTest, PngFramesMeasureTheirPiecesAndTheDefaultPngFrameIsEmpty) {
  CEncirclePNG frame;
  tagEncircleResource names{"SKIN_WND_TL", "SKIN_WND_TM", "SKIN_WND_TR", "SKIN_WND_ML",
                            "SKIN_WND_MR", "SKIN_WND_BL", "SKIN_WND_BM", "SKIN_WND_BR"};
  ASSERT_TRUE(frame.InitEncircleResource(names, ChromesetInstance()));
  tagEncircleInfo info{};
  frame.GetEncircleInfo(info);
  EXPECT_EQ((std::vector<int>{info.nTBorder, info.nBBorder, info.nLBorder, info.nRBorder}),
            (std::vector<int>{37, 40, 5, 5}));
  CRect rc(0, 0, 120, 80);
  ASSERT_TRUE(frame.DrawEncircleFrame(dc, rc));
  EXPECT_NE(canvas.GetPixel(60, 20), RGB(1, 2, 3));
  EXPECT_EQ(canvas.GetPixel(60, 39), RGB(1, 2, 3));

  CEncirclePNG empty;
  ASSERT_TRUE(empty.InitDefaultResource());
  empty.GetEncircleInfo(info);
  EXPECT_EQ(info.nTBorder + info.nBBorder + info.nLBorder + info.nRBorder, 0);
  dc->FillSolidRect(0, 0, 120, 80, RGB(1, 2, 3));
  ASSERT_TRUE(empty.DrawEncircleFrame(dc, rc));
  EXPECT_EQ(canvas.GetPixel(0, 0), RGB(1, 2, 3));
}

}  // namespace
