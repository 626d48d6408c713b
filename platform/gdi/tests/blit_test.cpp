// Block transfers on small bitmaps: every raster operation and what it does to the alpha
// byte, the colour-key mask sequence through a monochrome bitmap, blending, transparent
// copies and the stretch modes.
#include <windows.h>

#include <gtest/gtest.h>

#include "canvas.h"

#include <vector>

namespace {

using tq::Canvas;

uint32_t grey(uint32_t v, uint32_t alpha) { return (alpha << 24) | (v << 16) | (v << 8) | v; }

struct RopCase {
  const char* name;
  DWORD rop;
  uint32_t alpha;  // alpha of the result: pattern alpha 0, source 0xCC, destination 0xAA
};

class Rops : public ::testing::TestWithParam<RopCase> {};

// With pattern 0xF0, source 0xCC and destination 0xAA in every colour channel, each bit
// position meets every combination of the three inputs, so the result is the code byte itself.
TEST_P(Rops, ResultIsTheTruthTableAndAlphaFollowsTheRawValues) {
  const RopCase& c = GetParam();
  Canvas src(2, 1, grey(0xCC, 0xCC)), dst(2, 1, grey(0xAA, 0xAA));
  HBRUSH brush = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
  HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, c.rop));
  const uint32_t code = (c.rop >> 16) & 0xFF;
  EXPECT_EQ(dst.at(1, 0), (c.alpha << 24) | (code << 16) | (code << 8) | code) << c.name;
  SelectObject(dst.dc, oldBrush);
  DeleteObject(brush);
}

INSTANTIATE_TEST_SUITE_P(
    Named, Rops,
    ::testing::Values(RopCase{"SRCCOPY", SRCCOPY, 0xCC}, RopCase{"SRCPAINT", SRCPAINT, 0xEE},
                      RopCase{"SRCAND", SRCAND, 0x88}, RopCase{"SRCINVERT", SRCINVERT, 0x66},
                      RopCase{"SRCERASE", SRCERASE, 0x44}, RopCase{"NOTSRCCOPY", NOTSRCCOPY, 0x33},
                      RopCase{"NOTSRCERASE", NOTSRCERASE, 0x11}, RopCase{"MERGECOPY", MERGECOPY, 0x00},
                      RopCase{"MERGEPAINT", MERGEPAINT, 0xBB}, RopCase{"PATCOPY", PATCOPY, 0x00},
                      RopCase{"PATPAINT", PATPAINT, 0xBB}, RopCase{"PATINVERT", PATINVERT, 0xAA},
                      RopCase{"DSTINVERT", DSTINVERT, 0x55}, RopCase{"BLACKNESS", BLACKNESS, 0x00},
                      RopCase{"WHITENESS", WHITENESS, 0xFF}, RopCase{"DSTCOPY", 0x00AA0029, 0xAA},
                      RopCase{"PSDPxax", 0x00B8074A, 0x88}, RopCase{"DSPDxax", 0x00E20746, 0x22},
                      RopCase{"code 0x1B", 0x001B0000, 0xBB}, RopCase{"code 0x96", 0x00960000, 0x66}));

TEST(Blit, PatBltRefusesSourceOperationsAndPaintsWithTheSelectedBrush) {
  Canvas dst(3, 1, grey(0x10, 0xFF));
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(dst.dc, brush);
  EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 3, 1, SRCCOPY));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(PatBlt(dst.dc, 1, 0, 1, 1, PATCOPY));
  EXPECT_EQ(dst.at(0, 0), grey(0x10, 0xFF));
  EXPECT_EQ(dst.at(1, 0), 0x00010203u);  // brushes carry no alpha
  ASSERT_TRUE(PatBlt(dst.dc, 3, 0, -3, 1, DSTINVERT));  // a negative width reaches left
  EXPECT_EQ(dst.at(0, 0), 0x00EFEFEFu);
  SelectObject(dst.dc, old);
  DeleteObject(brush);
}

// The transparent draw of the bitmap classes: a mask made through a monochrome bitmap with the
// image DC's background colour as key, then XOR, AND with the mask, XOR.
TEST(Blit, ColourKeyMaskSequenceLeavesKeyPixelsAlone) {
  const uint32_t key = 0x00FF00FF, image = 0x00336699, back = 0x00102030;
  Canvas img(4, 1), dst(4, 1, back);
  img.at(0, 0) = image;
  img.at(1, 0) = key;
  img.at(2, 0) = image;
  img.at(3, 0) = key;
  HDC maskDC = CreateCompatibleDC(dst.dc);
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  SetBkColor(img.dc, RGB(255, 0, 255));
  ASSERT_TRUE(BitBlt(maskDC, 0, 0, 4, 1, img.dc, 0, 0, SRCCOPY));
  // Key pixels became 1 (white), the others 0 (black).
  EXPECT_EQ(GetPixel(maskDC, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(maskDC, 1, 0), RGB(255, 255, 255));
  BYTE maskBits[2] = {};
  ASSERT_EQ(GetBitmapBits(mask, 2, maskBits), 2);
  EXPECT_EQ(maskBits[0] & 0xF0, 0x50);

  SetTextColor(dst.dc, RGB(0, 0, 0));
  SetBkColor(dst.dc, RGB(255, 255, 255));
  BitBlt(dst.dc, 0, 0, 4, 1, img.dc, 0, 0, SRCINVERT);
  BitBlt(dst.dc, 0, 0, 4, 1, maskDC, 0, 0, SRCAND);
  BitBlt(dst.dc, 0, 0, 4, 1, img.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(dst.at(0, 0), image);
  EXPECT_EQ(dst.at(1, 0), back);
  EXPECT_EQ(dst.at(2, 0), image);
  EXPECT_EQ(dst.at(3, 0), back);

  // The other classic form: the mask ANDed in, then the image with black key pixels ORed.
  Canvas dst2(4, 1, back);
  SetTextColor(dst2.dc, RGB(0, 0, 0));
  SetBkColor(dst2.dc, RGB(255, 255, 255));
  img.at(1, 0) = img.at(3, 0) = 0;
  BitBlt(dst2.dc, 0, 0, 4, 1, maskDC, 0, 0, SRCAND);
  BitBlt(dst2.dc, 0, 0, 4, 1, img.dc, 0, 0, SRCPAINT);
  EXPECT_EQ(dst2.at(0, 0), image);
  EXPECT_EQ(dst2.at(1, 0), back);

  SelectObject(maskDC, oldMask);
  DeleteObject(mask);
  DeleteDC(maskDC);
}

TEST(Blit, MonochromeSourceTakesTheDestinationTextAndBackgroundColours) {
  HDC monoDC = CreateCompatibleDC(nullptr);
  const BYTE rows[2] = {0x40, 0x00};  // pixel 1 set
  HBITMAP mono = CreateBitmap(2, 1, 1, 1, rows);
  HGDIOBJ old = SelectObject(monoDC, mono);
  Canvas dst(2, 1);
  SetTextColor(dst.dc, RGB(255, 0, 0));
  SetBkColor(dst.dc, RGB(0, 0, 255));
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, monoDC, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.at(0, 0), 0x00FF0000u);  // 0 bits: text colour
  EXPECT_EQ(dst.at(1, 0), 0x000000FFu);  // 1 bits: background colour
  // A memory DC starts with a 1×1 monochrome bitmap, so a bitmap compatible with it is monochrome.
  HDC fresh = CreateCompatibleDC(nullptr);
  HBITMAP compatible = CreateCompatibleBitmap(fresh, 4, 4);
  BITMAP bm{};
  ASSERT_EQ(GetObject(compatible, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
  ASSERT_EQ(GetObject(colour, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmBits, nullptr);
  ReleaseDC(nullptr, screen);
  DeleteObject(colour);
  DeleteObject(compatible);
  DeleteDC(fresh);
  SelectObject(monoDC, old);
  DeleteObject(mono);
  DeleteDC(monoDC);
}

TEST(Blit, AlphaBlendWithConstantAndPerPixelAlpha) {
  Canvas src(2, 1), dst(2, 1, grey(100, 0));
  src.at(0, 0) = grey(200, 0);
  BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, constant));
  EXPECT_EQ(dst.at(0, 0) & 0xFF, 150u);

  // Premultiplied: a half-covered pixel of colour 100 over 200 gives 100 + 200 · 127/255.
  Canvas dst2(3, 1, grey(200, 0));
  src.at(0, 0) = grey(100, 128);
  src.at(1, 0) = grey(50, 255);
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dst2.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, perPixel));
  EXPECT_EQ(dst2.at(0, 0), grey(200, 128));
  EXPECT_EQ(dst2.at(1, 0), grey(50, 255));
  EXPECT_EQ(dst2.at(2, 0), grey(200, 0));
  // Both: the constant scales the pixel's own alpha.
  Canvas dst3(1, 1, grey(0, 0));
  src.at(0, 0) = grey(255, 255);
  BLENDFUNCTION both{AC_SRC_OVER, 0, 51, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dst3.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, both));
  EXPECT_EQ(dst3.at(0, 0), grey(51, 51));

  // A source rectangle outside the source bitmap and negative sizes fail.
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 1, 0, 2, 1, constant));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GdiAlphaBlend(dst.dc, 0, 0, -1, 1, src.dc, 0, 0, 1, 1, constant));
}

TEST(Blit, AlphaByteAfterCallsThatAreNotAlphaAware) {
  Canvas dst(4, 1, grey(9, 0xFF)), src(1, 1, grey(7, 0x80));
  RECT r{0, 0, 1, 1};
  HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
  FillRect(dst.dc, &r, brush);
  EXPECT_EQ(dst.at(0, 0) >> 24, 0u);
  BitBlt(dst.dc, 1, 0, 1, 1, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.at(1, 0) >> 24, 0x80u);
  SetPixel(dst.dc, 2, 0, RGB(1, 2, 3));
  EXPECT_EQ(dst.at(2, 0), 0x00010203u);
  MoveToEx(dst.dc, 3, 0, nullptr);
  LineTo(dst.dc, 4, 0);
  EXPECT_EQ(dst.at(3, 0) >> 24, 0u);
  DeleteObject(brush);
}

TEST(Blit, TransparentBltSkipsTheKeyAndStretches) {
  Canvas src(2, 1), dst(4, 1, grey(1, 0));
  src.at(0, 0) = 0x00FF00FF;
  src.at(1, 0) = grey(50, 0x40);
  ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
  EXPECT_EQ(dst.at(0, 0), grey(1, 0));
  EXPECT_EQ(dst.at(1, 0), grey(1, 0));
  EXPECT_EQ(dst.at(2, 0), grey(50, 0x40));
  EXPECT_EQ(dst.at(3, 0), grey(50, 0x40));
  EXPECT_TRUE(GdiTransparentBlt(dst.dc, 0, 0, 1, 1, src.dc, 1, 0, 1, 1, RGB(255, 0, 255)));
  EXPECT_EQ(dst.at(0, 0), grey(50, 0x40));
}

struct StretchCase {
  int mode;
  int destWidth;
  std::vector<uint32_t> expected;
};

class Stretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, FourGreysIntoTheDestinationWidth) {
  const StretchCase& c = GetParam();
  Canvas src(4, 1), dst(4, 1, grey(0xEE, 0));
  const uint32_t values[4] = {0x10, 0x30, 0x0F, 0xF0};
  for (int i = 0; i < 4; ++i) src.at(i, 0) = grey(values[i], 0);
  SetStretchBltMode(dst.dc, c.mode);
  const int x = c.destWidth < 0 ? -c.destWidth : 0;
  ASSERT_TRUE(StretchBlt(dst.dc, x, 0, c.destWidth, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
  for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(dst.at(static_cast<int>(i), 0), grey(c.expected[i], 0)) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Stretch,
    ::testing::Values(StretchCase{COLORONCOLOR, 2, {0x30, 0xF0, 0xEE}},
                      StretchCase{HALFTONE, 2, {0x20, 0x80, 0xEE}},
                      StretchCase{BLACKONWHITE, 2, {0x10, 0x0F, 0xEE}},  // colour keeps one pixel
                      StretchCase{WHITEONBLACK, 2, {0x10, 0x0F, 0xEE}},
                      StretchCase{COLORONCOLOR, -4, {0xF0, 0x0F, 0x30, 0x10}},
                      StretchCase{HALFTONE, 4, {0x10, 0x30, 0x0F, 0xF0}}));

// Random colours twice: in a 32-bit bitmap (the stretches' own paths) and as a 24-bit DIB
// (the general path, through the colour conversion).
struct TwoSources {
  static constexpr int kW = 41, kH = 29, kStride = (kW * 3 + 3) / 4 * 4;
  Canvas bitmap{kW, kH};
  std::vector<BYTE> packed = std::vector<BYTE>(static_cast<size_t>(kStride) * kH);
  BITMAPINFO info{};

  TwoSources() {
    uint32_t seed = 7;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t colour = (seed >> 8) & 0xFFFFFF;
        bitmap.at(x, y) = colour;
        BYTE* p = &packed[static_cast<size_t>(y) * kStride + 3 * static_cast<size_t>(x)];
        p[0] = colour & 0xFF, p[1] = (colour >> 8) & 0xFF, p[2] = (colour >> 16) & 0xFF;
      }
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, -kH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  }

  // Stretches the source area into both canvases in `mode` and expects the same pixels.
  void expectSamePixels(int mode, int w, int h, RECT from, HRGN clip = nullptr) {
    constexpr int kDw = 60, kDh = 44;
    Canvas fast(kDw, kDh, 0x11223344), general(kDw, kDh, 0x11223344);
    for (HDC dc : {fast.dc, general.dc}) {
      SetStretchBltMode(dc, mode);
      if (clip) SelectClipRgn(dc, clip);
    }
    const int x = w < 0 ? -w : 0, y = h < 0 ? -h : 0;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    ASSERT_TRUE(StretchBlt(fast.dc, x, y, w, h, bitmap.dc, from.left, from.top, sw, sh, SRCCOPY));
    ASSERT_GT(StretchDIBits(general.dc, x, y, w, h, from.left, from.top, sw, sh, packed.data(), &info,
                            DIB_RGB_COLORS, SRCCOPY),
              0);
    for (int i = 0; i < kDw * kDh; ++i)
      ASSERT_EQ(fast.bits[i], general.bits[i]) << "mode " << mode << ", " << w << "x" << h << " from " << from.left
                                               << "," << from.top << " " << sw << "x" << sh << ", pixel " << i;
  }
};

// A 32-bit source averages on its own path; a 24-bit DIB of the same colours takes the general
// one. Both give the same pixels, shrunk straight and mirrored, by whole and uneven factors.
TEST(Blit, HalftoneShrinkOfThirtyTwoBitsMatchesTheGeneralPath) {
  TwoSources sources;
  for (const auto& [w, h] : {std::pair{13, 9}, std::pair{-20, 14}, std::pair{40, -3}})
    sources.expectSamePixels(HALFTONE, w, h, RECT{0, 0, TwoSources::kW, TwoSources::kH});
}

// Nearest-pixel stretches of 32-bit pixels copy through a column map; the 24-bit DIB takes the
// general path. Every mode that keeps one pixel, shrinking and enlarging by many factors,
// mirrored either way, with source areas reaching past the bitmap and a clip of many spans.
TEST(Blit, NearestPixelStretchOfThirtyTwoBitsMatchesTheGeneralPath) {
  TwoSources sources;
  HRGN ellipse = CreateEllipticRgn(3, 2, 55, 40);
  const RECT whole{0, 0, TwoSources::kW, TwoSources::kH};
  for (int mode : {COLORONCOLOR, BLACKONWHITE, WHITEONBLACK})
    for (int w : {1, 7, 17, 33, 41, 59, -23, -60})
      for (int h : {1, 5, 29, 43, -11}) {
        sources.expectSamePixels(mode, w, h, whole);
        sources.expectSamePixels(mode, w, h, RECT{-6, -4, 30, 35});
        sources.expectSamePixels(mode, w, h, RECT{9, 3, 38, 20}, ellipse);
        if (::testing::Test::HasFatalFailure()) break;
      }
  DeleteObject(ellipse);
}

TEST(Blit, ShrinkingInTheDefaultModeKeepsOneColourPixelAndCombinesMonochromeOnes) {
  Canvas src(2, 2), dst(1, 1);
  const uint32_t pixels[4] = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0};
  for (int i = 0; i < 4; ++i) src.bits[i] = pixels[i];
  EXPECT_EQ(GetStretchBltMode(dst.dc), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(dst.at(0, 0), pixels[0]);

  // Monochrome into monochrome: AND keeps the black pixel, OR the white one.
  const BYTE rows[2] = {0x40, 0x00};  // pixel 0 black, pixel 1 white
  HDC srcDC = CreateCompatibleDC(nullptr), dstDC = CreateCompatibleDC(nullptr);
  HBITMAP srcBitmap = CreateBitmap(2, 1, 1, 1, rows), dstBitmap = CreateBitmap(1, 1, 1, 1, nullptr);
  HGDIOBJ oldSrc = SelectObject(srcDC, srcBitmap), oldDst = SelectObject(dstDC, dstBitmap);
  for (auto [mode, expected] : {std::pair{BLACKONWHITE, RGB(0, 0, 0)}, std::pair{WHITEONBLACK, RGB(255, 255, 255)}}) {
    SetStretchBltMode(dstDC, mode);
    ASSERT_TRUE(StretchBlt(dstDC, 0, 0, 1, 1, srcDC, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(dstDC, 0, 0), expected) << mode;
  }
  SelectObject(srcDC, oldSrc);
  SelectObject(dstDC, oldDst);
  DeleteObject(srcBitmap);
  DeleteObject(dstBitmap);
  DeleteDC(srcDC);
  DeleteDC(dstDC);
}

TEST(Blit, EnlargingRepeatsPixelsInEveryMode) {
  for (int mode : {BLACKONWHITE, COLORONCOLOR, HALFTONE}) {
    Canvas src(2, 1), dst(4, 2);
    src.at(0, 0) = grey(1, 0);
    src.at(1, 0) = grey(2, 0);
    SetStretchBltMode(dst.dc, mode);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 1), grey(1, 0));
    EXPECT_EQ(dst.at(1, 1), grey(1, 0));
    EXPECT_EQ(dst.at(2, 0), grey(2, 0));
    EXPECT_EQ(dst.at(3, 1), grey(2, 0));
  }
}

TEST(Blit, CopyWithinOneBitmapReadsThePixelsAsTheyWere) {
  Canvas c(4, 4);
  for (int i = 0; i < 16; ++i) c.bits[i] = static_cast<uint32_t>(i);
  ASSERT_TRUE(BitBlt(c.dc, 1, 1, 3, 3, c.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(c.at(1, 1), 0u);
  EXPECT_EQ(c.at(3, 3), 10u);
  ASSERT_TRUE(BitBlt(c.dc, 0, 0, 3, 3, c.dc, 1, 1, NOTSRCCOPY));
  EXPECT_EQ(c.at(0, 0), ~0u);
}

TEST(Blit, ViewportAndWindowOriginsMoveTheDestination) {
  Canvas src(1, 1, grey(5, 0)), dst(4, 4);
  SetViewportOrgEx(dst.dc, 2, 1, nullptr);
  SetWindowOrgEx(dst.dc, 1, 0, nullptr);
  ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 1, 1, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.at(2, 2), grey(5, 0));
  POINT p{1, 1};
  LPtoDP(dst.dc, &p, 1);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 2);
}

TEST(Blit, BadHandlesFailWithTheLastError) {
  Canvas dst(1, 1);
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, reinterpret_cast<HDC>(0x7FFFFF0), 0, 0, SRCCOPY));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, dst.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dst.dc, 5, 5), CLR_INVALID);
}

}  // namespace
