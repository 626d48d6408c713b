// The skin colour arithmetic: conversions, factors, clamping and recolouring of images.
#include "SkinRenderManager.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct HsbCase {
  COLORREF colour;
  WORD hue;
  double saturation;
  double brightness;
};

// GoogleTest builds a new fixture for each test, so the manager starts at its default skin every
// time and a setSkin call can't leak into the next test.
class RenderManagerTest : public ::testing::Test {
 protected:
  CSkinRenderManager manager;

  void setSkin(WORD hue, double s, double b) { manager.SetSkinRenderInfo(tagSkinRenderInfo{hue, s, b}); }
};

// Hue is rounded to the nearest degree, not cut off. RGB(255, 0, 1) gives 60 * (0 - 1) / 255 =
// -0.24, which wraps to 359.76 and is stored as 360, so callers must accept 360 as well as 0 to
// 359. Greys have no spread between channels and report hue 0 with saturation 0.
TEST_F(RenderManagerTest, RgbToHsbOfGreysPrimariesAndTheHueThatReaches360) {
  const HsbCase cases[] = {
      {RGB(0, 0, 0), 0, 0.0, 0.0},           {RGB(128, 128, 128), 0, 0.0, 128 / 255.0},
      {RGB(255, 255, 255), 0, 0.0, 1.0},     {RGB(255, 0, 0), 0, 1.0, 1.0},
      {RGB(0, 255, 0), 120, 1.0, 1.0},       {RGB(0, 0, 255), 240, 1.0, 1.0},
      {RGB(255, 0, 1), 360, 1.0, 1.0},       {RGB(255, 255, 0), 60, 1.0, 1.0},
      {RGB(0, 255, 255), 180, 1.0, 1.0},     {RGB(255, 0, 255), 300, 1.0, 1.0},
  };
  for (const HsbCase& c : cases) {
    const COLORHSB hsb = manager.RGBToHSB(c.colour);
    // A COLORREF keeps red in its lowest byte, so a failure prints blue, green, red: RGB(255, 0,
    // 1) appears as 100ff.
    EXPECT_EQ(hsb.wHue, c.hue) << std::hex << c.colour;
    EXPECT_DOUBLE_EQ(hsb.dSaturation, c.saturation) << std::hex << c.colour;
    EXPECT_DOUBLE_EQ(hsb.dBrightness, c.brightness) << std::hex << c.colour;
  }
}

TEST_F(RenderManagerTest, HsbToRgbTruncatesClampsAndTreats360AsZero) {
  // 203 / 60 is 3.383, so green falls along sector 3: (1 - 0.383) * 255 = 157.25, cut to 157,
  // while red stays at 0 and blue at 255.
  const COLORRGB sky = manager.HSBToRGB(203, 1.0, 1.0);
  EXPECT_EQ(sky.R, 0);
  EXPECT_EQ(sky.G, 157);
  EXPECT_EQ(sky.B, 255);
  auto same = [](COLORRGB a, COLORRGB b) { return a.R == b.R && a.G == b.G && a.B == b.B; };
  // Saturation above 1 counts as 1, and below, brightness under 0 counts as 0 instead of wrapping
  // round in a byte channel.
  EXPECT_TRUE(same(manager.HSBToRGB(100, 1.5, 0.5), manager.HSBToRGB(100, 1.0, 0.5)));
  const COLORRGB black = manager.HSBToRGB(100, 0.5, -0.2);
  EXPECT_EQ(black.R | black.G | black.B, 0);
  for (double s : {0.3, 1.0})
    for (double v : {0.4, 1.0}) {
      // The two checks chain together: 400 is clamped to 360 rather than wrapped to 40, and 360
      // gives the same colour as 0.
      EXPECT_TRUE(same(manager.HSBToRGB(360, s, v), manager.HSBToRGB(0, s, v)));
      EXPECT_TRUE(same(manager.HSBToRGB(400, s, v), manager.HSBToRGB(360, s, v)));
    }
  // Half brightness is 127.5 and must come out as 127, which tells truncation from rounding. With
  // saturation 0 the hue of 77 has no effect.
  const COLORRGB grey = manager.HSBToRGB(77, 0.0, 0.5);
  EXPECT_EQ(grey.R, 127);
  EXPECT_EQ(grey.G, 127);
  EXPECT_EQ(grey.B, 127);
}

// A negative factor f scales a value by 1 + f, and a positive one moves it the fraction f of the
// way to 1. At -1 and 1 the value passed in no longer matters, which is why the loops try several
// inputs and expect a single colour.
TEST_F(RenderManagerTest, FactorExtremesDriveValuesToTheirEnds) {
  setSkin(203, 0.0, -1.0);
  for (double s : {0.0, 0.5, 1.0})
    for (double v : {0.0, 0.5, 1.0}) {
      const COLORRGB c = manager.CompoundColor(100, s, v);
      EXPECT_EQ(c.R | c.G | c.B, 0) << s << " " << v;
    }
  setSkin(203, 1.0, 1.0);
  for (double s : {0.0, 0.5})
    for (double v : {0.0, 0.5}) {
      const COLORRGB c = manager.CompoundColor(203, s, v);
      EXPECT_EQ(c.R, 0);
      EXPECT_EQ(c.G, 157);
      EXPECT_EQ(c.B, 255);
    }
  // RenderColor is given no hue, so the 203 has to come from the skin. Both values are driven to
  // 1, which gives the same colour as the loop above.
  EXPECT_EQ(manager.RenderColor(0.1, 0.1), RGB(0, 157, 255));
  setSkin(120, -0.5, 0.5);  // s halves, v goes halfway to 1
  const COLORRGB c = manager.CompoundColor(120, 1.0, 0.5);
  const COLORRGB expected = manager.HSBToRGB(120, 0.5, 0.75);
  EXPECT_EQ(c.R, expected.R);
  EXPECT_EQ(c.G, expected.G);
  EXPECT_EQ(c.B, expected.B);
}

// This is a plain TEST because the fixture's own manager would already be the instance, and the
// first check needs there to be none.
TEST(RenderManagerInstance, TheFirstManagerIsTheInstanceUntilItGoes) {
  EXPECT_EQ(CSkinRenderManager::GetInstance(), nullptr);
  {
    CSkinRenderManager first;
    CSkinRenderManager second;
    // Constructing a second manager must not displace the first. At the closing brace the locals
    // go in reverse order, second before first, and neither may leave the instance pointer set.
    EXPECT_EQ(CSkinRenderManager::GetInstance(), &first);
    const tagSkinRenderInfo info = first.GetSkinRenderInfo();
    EXPECT_EQ(info.wColorH, 203);
    EXPECT_EQ(info.dRectifyS, 0.0);
    EXPECT_EQ(info.dRectifyB, 0.0);
  }
  EXPECT_EQ(CSkinRenderManager::GetInstance(), nullptr);
}

// A 4×2 image of the given depth holding a few colours.
void fillImage(CImage& image, int bpp) {
  // A failed ASSERT in a helper returns from the helper only, so the calling test would carry on
  // with an unfilled image.
  ASSERT_TRUE(image.Create(4, 2, bpp, bpp == 32 ? CImage::createAlphaChannel : 0));
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(40, 40, 40), RGB(0, 0, 255),
                              RGB(255, 255, 255), RGB(10, 200, 90), RGB(0, 0, 0), RGB(200, 100, 50)};
  // The colours run row by row: index 5 lands at (1, 1) and index 7 at (3, 1).
  for (int i = 0; i < 8; ++i) image.SetPixel(i % 4, i / 4, colours[i]);
}

// Hue 203 with both factors at 0 means no recolouring at all, not a recolouring to hue 203, which
// would turn the red pixel blue. Any other setting, such as a brightness factor of -0.5, has to
// change the pixels.
TEST_F(RenderManagerTest, TheDefaultSkinLeavesImagesAsStoredAndAChangedFactorChangesThem) {
  for (int bpp : {16, 24, 32}) {
    CImage image, original;
    fillImage(image, bpp);
    fillImage(original, bpp);
    manager.RenderImage(image);
    // The comparison is with a second image and not with the colour constants, because 16-bit
    // storage has already reduced the colours when they are read back.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(image.GetPixel(i % 4, i / 4), original.GetPixel(i % 4, i / 4)) << bpp;
    setSkin(203, 0.0, -0.5);
    manager.RenderImage(image);
    EXPECT_NE(image.GetPixel(0, 0), original.GetPixel(0, 0)) << bpp;
    // Goes back to the default skin, since the next depth in the loop again expects an unchanged
    // image first.
    setSkin(203, 0.0, 0.0);
  }
}

// Zero factors still recolour here because the hue differs from the default. Red and blue both
// have saturation 1 and brightness 1, so with hue 120 they become the same green, while greys have
// saturation 0 and show no hue.
TEST_F(RenderManagerTest, PixelsTakeTheSkinHueAndKeepTheirSaturationAndBrightness) {
  setSkin(120, 0.0, 0.0);
  for (int bpp : {24, 32}) {
    CImage image;
    fillImage(image, bpp);
    manager.RenderImage(image);
    EXPECT_EQ(image.GetPixel(0, 0), RGB(0, 255, 0)) << bpp;     // red becomes green
    EXPECT_EQ(image.GetPixel(3, 0), RGB(0, 255, 0)) << bpp;     // so does blue
    EXPECT_EQ(image.GetPixel(2, 0), RGB(40, 40, 40)) << bpp;    // greys stay grey
    EXPECT_EQ(image.GetPixel(0, 1), RGB(255, 255, 255)) << bpp;
  }
  CImage wide;
  fillImage(wide, 16);
  manager.RenderImage(wide);
  EXPECT_EQ(wide.GetPixel(0, 0), RGB(0, 255, 0));  // 5-bit channels widen 31 to 255 and back
  EXPECT_EQ(wide.GetPixel(2, 1), RGB(0, 0, 0));
}

TEST_F(RenderManagerTest, ThirtyTwoBitImagesKeepTheirAlpha) {
  CImage image;
  ASSERT_TRUE(image.Create(3, 1, 32, CImage::createAlphaChannel));
  // The pointer goes straight into the image's bits, so the same row shows the result after
  // rendering. Each value is alpha, red, green, blue from the top byte down: 0x11FF0000 is red
  // with alpha 0x11.
  auto* row = static_cast<uint32_t*>(image.GetPixelAddress(0, 0));
  row[0] = 0x11FF0000, row[1] = 0x80000080, row[2] = 0xFE404040;
  setSkin(60, 0.2, -0.1);
  manager.RenderImage(image);
  EXPECT_EQ(row[0] >> 24, 0x11u);
  EXPECT_EQ(row[1] >> 24, 0x80u);
  EXPECT_EQ(row[2] >> 24, 0xFEu);
  // Without this check the alpha tests would also pass if rendering did nothing.
  EXPECT_NE(row[0] & 0xFFFFFF, 0xFF0000u);
}

// An 8-bit pixel is an index into the colour table, so recolouring the entries recolours the image
// and the indices must stay as they were.
TEST_F(RenderManagerTest, PaletteImagesChangeOnlyTheirColourTable) {
  CImage image;
  ASSERT_TRUE(image.Create(4, 1, 8));
  RGBQUAD table[256] = {};
  // RGBQUAD lists blue first, then green and red, so the 255 in third place is red.
  table[1] = RGBQUAD{0, 0, 255, 0};      // red
  table[2] = RGBQUAD{255, 255, 255, 0};  // white
  image.SetColorTable(0, 256, table);
  auto* bits = static_cast<BYTE*>(image.GetPixelAddress(0, 0));
  bits[0] = 1, bits[1] = 2, bits[2] = 0, bits[3] = 1;
  setSkin(240, 0.0, 0.0);
  manager.RenderImage(image);
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[1], 2);
  EXPECT_EQ(bits[2], 0);
  EXPECT_EQ(bits[3], 1);
  RGBQUAD after[256];
  image.GetColorTable(0, 256, after);
  EXPECT_EQ(after[1].rgbBlue, 255);  // red took the blue skin hue
  EXPECT_EQ(after[1].rgbRed, 0);
  EXPECT_EQ(after[2].rgbRed, 255);   // white stays white
  // GetPixel looks the index up in the table, so the unchanged index 1 now reads as blue.
  EXPECT_EQ(image.GetPixel(0, 0), RGB(0, 0, 255));
}

TEST_F(RenderManagerTest, AnImageWithoutABitmapIsLeftAlone) {
  CImage empty;
  // The factors are not zero, so the image can't be skipped merely because the skin is the default
  // one.
  setSkin(10, 0.5, 0.5);
  manager.RenderImage(empty);
  EXPECT_TRUE(empty.IsNull());
}

}  // namespace

#include "BitImage.h"
#include "ChromesetModule.h"
#include "Resource.h"
#include "SkinDialog.h"
#include "SkinListCtrl.h"
#include "SkinMenu.h"
#include "SkinResourceManager.h"

namespace {

TEST(SkinResourcesWithoutRenderManager, FontAndColoursAreSetAndHeaderPiecesStayAsLoaded) {
  // The test depends on there being no manager: with one alive, the header pieces could be
  // recoloured to hue 120 and would differ from the freshly loaded bitmap.
  ASSERT_EQ(CSkinRenderManager::GetInstance(), nullptr);
  CSkinResourceManager resources;
  resources.SetSkinResource(tagSkinRenderInfo{120, 0.5, 0.0});
  EXPECT_NE(resources.GetDefaultFont().GetSafeHandle(), nullptr);
  EXPECT_EQ(CSkinDialog::m_SkinAttribute.m_crBackGround, RGB(250, 250, 250));
  CBitImage stored;
  stored.LoadFromResource(ChromesetInstance(), IDB_HEADER_M);
  ASSERT_FALSE(stored.IsNull());
  EXPECT_EQ(CSkinListCtrl::m_SkinAttribute.m_SkinImageM.GetPixel(4, 4), stored.GetPixel(4, 4));
  // Created only after SetSkinResource has run, so that call found no instance. The menu text must
  // match the default skin's colour although hue 120 was asked for.
  CSkinRenderManager atDefault;
  EXPECT_EQ(CSkinMenuKernel::m_SkinAttribute.m_crNormalText, atDefault.RenderColor(0.99, 0.29));
}

}  // namespace
