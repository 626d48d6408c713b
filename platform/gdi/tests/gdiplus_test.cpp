// GDI+ pictures drawn into DCs: compositing and the alpha a layered window needs, source
// rectangles and stretching, the colour matrix and colour key, and OLE pictures of GIF frames.
#include <afxwin.h>
#include <atlimage.h>
#include <gdiplus.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include "canvas.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>

namespace {

// TQ_TEST_HOME must be set before the tests run, since a null pointer cannot make a std::string.
std::string tempPath(const char* name) { return std::string(std::getenv("TQ_TEST_HOME")) + "/" + name; }
// Each byte is widened by itself, which is right for ASCII paths only.
std::wstring widePath(const char* name) {
  std::string p = tempPath(name);
  return std::wstring(p.begin(), p.end());
}

class GdiplusSession : public ::testing::Test {
 protected:
  ULONG_PTR token = 0;
  // The token from the start has to reach the shutdown. Images and graphics are locals of the test
  // bodies, so they are gone before TearDown runs.
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token); }
};

using tq::Canvas;

// Writes a PNG of straight BGRA pixels through CImage and returns its path.
std::string savePng(const char* name, int w, int h, const std::vector<uint32_t>& pixels) {
  // The negative height makes row 0 the top one, matching the order of pixels, which must hold w *
  // h values. The alpha channel flag is needed for the transparency to reach the file.
  CImage image;
  EXPECT_TRUE(image.Create(w, -h, 32, CImage::createAlphaChannel));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *static_cast<uint32_t*>(image.GetPixelAddress(x, y)) = pixels[y * w + x];
  std::string path = tempPath(name);
  EXPECT_EQ(image.Save(path.c_str()), S_OK);
  return path;
}

// With 0xAARRGGBB pixels, shift 24 gives alpha, 16 red, 8 green and 0 blue.
int channel(uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xFF); }

TEST(GdiplusStartup, ImagesNeedAStartedLibrary) {
  // This test stays outside the fixture so that no session is open when the image is constructed.
  Gdiplus::Image early(L"whatever.png");
  EXPECT_EQ(early.GetLastStatus(), Gdiplus::GdiplusNotInitialized);
  EXPECT_EQ(early.GetWidth(), 0u);
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput wrong;
  // The refused version starts nothing, so there is no shutdown to match.
  wrong.GdiplusVersion = 2;
  EXPECT_EQ(Gdiplus::GdiplusStartup(&token, &wrong, nullptr), Gdiplus::UnsupportedGdiplusVersion);
}

TEST_F(GdiplusSession, AFileLoadsWithItsSizeAndAMissingOneReportsIt) {
  savePng("size.png", 3, 2, std::vector<uint32_t>(6, 0xFF112233));
  Gdiplus::Image image(widePath("size.png").c_str());
  EXPECT_EQ(image.GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(image.GetWidth(), 3u);
  EXPECT_EQ(image.GetHeight(), 2u);
  Gdiplus::Image missing(widePath("none.png").c_str());
  EXPECT_EQ(missing.GetLastStatus(), Gdiplus::FileNotFound);
  EXPECT_EQ(missing.GetWidth(), 0u);
  Canvas c(2, 2, 0);
  Gdiplus::Graphics graphics(c.dc);
  // Drawing a picture that failed to load hands back the picture's own status.
  EXPECT_EQ(graphics.DrawImage(&missing, 0, 0), Gdiplus::FileNotFound);
}

TEST_F(GdiplusSession, DrawingIntoAZeroFilledDibGivesPremultipliedPixelsWithAlpha) {
  // Opaque red, half-transparent white, fully transparent green.
  savePng("alpha.png", 3, 1, {0xFFFF0000, 0x80FFFFFF, 0x0000FF00});
  // FromFile returns an object that the caller owns.
  std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromFile(widePath("alpha.png").c_str()));
  Canvas c(3, 1, 0);
  Gdiplus::Graphics g(c.dc);
  ASSERT_EQ(g.DrawImage(image.get(), 0, 0), Gdiplus::Ok);
  EXPECT_EQ(c.at(0, 0), 0xFFFF0000u);
  // The destination began at zero, so the picture's alpha arrives unchanged. The colour is scaled
  // by it: 255 × 128 / 255 is 128, or 0x80. A pixel with alpha 0 leaves nothing, not even its
  // green.
  EXPECT_EQ(channel(c.at(1, 0), 24), 0x80);
  EXPECT_EQ(channel(c.at(1, 0), 16), 0x80);  // white premultiplied by half
  EXPECT_EQ(c.at(2, 0), 0u);
}

TEST_F(GdiplusSession, SourceRectanglesAndStretching) {
  std::vector<uint32_t> px;
  // The blue value tells where a pixel came from: (x, y) holds (4y + x) × 10, so (1, 1) is 50, (2,
  // 2) is 100 and (3, 3) is 150.
  for (int i = 0; i < 16; ++i) px.push_back(0xFF000000u | static_cast<uint32_t>(i * 10));
  savePng("grid.png", 4, 4, px);
  Gdiplus::Image image(widePath("grid.png").c_str());
  Canvas c(8, 8, 0xFF777777);
  Gdiplus::Graphics g(c.dc);
  // The 2×2 block at (1, 1) copied to (5, 5).
  ASSERT_EQ(g.DrawImage(&image, Gdiplus::RectF(5, 5, 2, 2), 1, 1, 2, 2, Gdiplus::UnitPixel), Gdiplus::Ok);
  EXPECT_EQ(c.at(5, 5), 0xFF000000u | 50);
  EXPECT_EQ(c.at(6, 6), 0xFF000000u | 100);
  // The pixels diagonally next to the block keep the background, so the copy is neither shifted
  // nor too large.
  EXPECT_EQ(c.at(4, 4), 0xFF777777u);
  EXPECT_EQ(c.at(7, 7), 0xFF777777u);
  // The top-left 2×2 stretched over 4×4 doubles every pixel.
  ASSERT_EQ(g.DrawImage(&image, Gdiplus::Rect(0, 0, 4, 4), 0, 0, 2, 2, Gdiplus::UnitPixel), Gdiplus::Ok);
  EXPECT_EQ(c.at(0, 0), 0xFF000000u);
  EXPECT_EQ(c.at(1, 1), 0xFF000000u);
  EXPECT_EQ(c.at(2, 0), 0xFF000000u | 10);
  EXPECT_EQ(c.at(3, 3), 0xFF000000u | 50);
  // A DC origin moves the drawing as it moves GDI's.
  SetViewportOrgEx(c.dc, 1, 0, nullptr);
  ASSERT_EQ(g.DrawImage(&image, Gdiplus::Rect(4, 0, 1, 1), 3, 3, 1, 1, Gdiplus::UnitPixel), Gdiplus::Ok);
  // The drawing asked for x = 4 and the origin adds 1, so the source pixel (3, 3) shows up at x =
  // 5.
  EXPECT_EQ(c.at(5, 0), 0xFF000000u | 150);
}

TEST_F(GdiplusSession, ColorMatrixScalesAlphaAndColorKeyDropsPixels) {
  savePng("solid.png", 2, 1, {0xFFC8C8C8, 0xFF0000FF});  // grey 200, blue
  Gdiplus::Image image(widePath("solid.png").c_str());
  struct Case {
    float alpha;
    // The result is 100 + (200 − 100) × alpha, so 128 / 255 gives about 150.
    int expected;  // the grey channel over 100
  } cases[] = {{1.0f, 200}, {0.0f, 100}, {128 / 255.0f, 150}};
  for (const Case& k : cases) {
    Canvas c(2, 1, 0xFF646464);
    Gdiplus::Graphics g(c.dc);
    Gdiplus::ColorMatrix m{};
    for (int i = 0; i < 5; ++i) m.m[i][i] = 1.0f;
    // The diagonal of ones leaves colours as they are; the fourth entry multiplies alpha alone.
    m.m[3][3] = k.alpha;
    Gdiplus::ImageAttributes attributes;
    ASSERT_EQ(attributes.SetColorMatrix(&m, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap),
              Gdiplus::Ok);
    ASSERT_EQ(g.DrawImage(&image, Gdiplus::RectF(0, 0, 2, 1), 0, 0, 2, 1, Gdiplus::UnitPixel, &attributes),
              Gdiplus::Ok);
    // Any colour channel would do for grey, and the margin of 1 allows for rounding.
    EXPECT_NEAR(channel(c.at(0, 0), 8), k.expected, 1) << k.alpha;
  }
  Canvas c(2, 1, 0xFF646464);
  Gdiplus::Graphics g(c.dc);
  Gdiplus::ImageAttributes key;
  // A pixel is dropped when each channel lies within its range. Blue 255 falls within 250 to 255
  // with red and green 0, while the grey pixel's red of 200 is outside 0 to 0.
  key.SetColorKey(Gdiplus::Color(0, 0, 250), Gdiplus::Color(0, 0, 255));
  ASSERT_EQ(g.DrawImage(&image, Gdiplus::RectF(0, 0, 2, 1), 0, 0, 2, 1, Gdiplus::UnitPixel, &key), Gdiplus::Ok);
  EXPECT_EQ(c.at(0, 0), 0xFFC8C8C8u);
  EXPECT_EQ(c.at(1, 0), 0xFF646464u);  // the blue pixel is keyed out
}

// A picture at its own size at whole coordinates blends in integers; with an identity colour
// matrix it takes the general float path. Every alpha with every channel value over every
// destination value gives the same pixels, and so do offsets, a picture reaching past the
// source area, a DC origin and a clip of many spans.
TEST_F(GdiplusSession, UnscaledPicturesBlendAsTheGeneralPathDoes) {
  // Rows run through alpha and columns through the channel value. Red rises, green falls and blue
  // steps by 7 modulo 256, so the three channels differ within a pixel and a mix-up between them
  // would show.
  Gdiplus::Bitmap picture(256, 256, PixelFormat32bppARGB);
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c)
      picture.SetPixel(static_cast<INT>(c), static_cast<INT>(a),
                       Gdiplus::Color(static_cast<Gdiplus::ARGB>((a << 24) | (c << 16) | ((255 - c) << 8) | ((c * 7) & 0xFF))));
  Gdiplus::ColorMatrix identity{};
  for (int i = 0; i < 5; ++i) identity.m[i][i] = 1.0f;
  Gdiplus::ImageAttributes general;
  ASSERT_EQ(general.SetColorMatrix(&identity, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap),
            Gdiplus::Ok);
  // Draws the picture on two equal canvases, once without attributes and once with the identity
  // matrix, and compares them. An ASSERT that fails in here leaves the lambda, not the whole test,
  // so later calls still run.
  auto expectSame = [&](uint32_t under, Gdiplus::RectF dest, float srcX, float srcY, HRGN clip, POINT origin) {
    Canvas fast(270, 270, under), slow(270, 270, under);
    for (HDC dc : {fast.dc, slow.dc}) {
      SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
      if (clip) SelectClipRgn(dc, clip);
    }
    Gdiplus::Graphics f(fast.dc), g(slow.dc);
    ASSERT_EQ(f.DrawImage(&picture, dest, srcX, srcY, dest.Width, dest.Height, Gdiplus::UnitPixel), Gdiplus::Ok);
    ASSERT_EQ(g.DrawImage(&picture, dest, srcX, srcY, dest.Width, dest.Height, Gdiplus::UnitPixel, &general),
              Gdiplus::Ok);
    // The whole canvas is compared, so a stray write outside the destination or the clip counts as
    // a difference too.
    for (int i = 0; i < 270 * 270; ++i)
      ASSERT_EQ(fast.bits[i], slow.bits[i]) << std::hex << "under " << under << std::dec << " pixel " << i;
  };
  // Each destination channel takes every value from 0 to 255 once over the loop: d directly for
  // alpha and green, 255 − d for red, and d ^ 0x5A for blue, since XOR with a constant only
  // reorders the values.
  for (uint32_t d = 0; d < 256; ++d)
    expectSame((d << 24) | ((255 - d) << 16) | (d << 8) | (d ^ 0x5A), Gdiplus::RectF(0, 0, 256, 256), 0, 0, nullptr,
               POINT{0, 0});
  HRGN ellipse = CreateEllipticRgn(10, 4, 250, 260);
  // The source begins at (−3, −2), so the first three columns and two rows of the destination have
  // no picture behind them.
  expectSame(0x80402010, Gdiplus::RectF(5, 7, 256, 250), -3, -2, ellipse, POINT{2, -1});
  // Here the destination starts 20 pixels left of the canvas, so drawing has to skip into the
  // source instead of starting at its column 30.
  expectSame(0x80402010, Gdiplus::RectF(-20, 3, 200, 100), 30, 140, ellipse, POINT{0, 0});
  // SelectClipRgn works with a copy of the region, so one ellipse serves both calls and is deleted
  // here.
  DeleteObject(ellipse);
}

TEST_F(GdiplusSession, ImagesLoadFromStreams) {
  std::string path = savePng("stream.png", 2, 2, std::vector<uint32_t>(4, 0xFF00FF00));
  CImage image;
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  IStream* stream = nullptr;
  // TRUE lets the stream free its memory when the last reference is released.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(image.Save(stream, ImageFormatPNG), S_OK);
  LARGE_INTEGER zero{};
  // Saving leaves the position behind the PNG, and the bitmap reads from the current position, so
  // the stream must be rewound.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  Gdiplus::Bitmap bitmap(stream);
  // The caller's reference goes before the pixels are read, so the bitmap has to manage without
  // it.
  stream->Release();
  ASSERT_EQ(bitmap.GetLastStatus(), Gdiplus::Ok);
  Gdiplus::Color color;
  ASSERT_EQ(bitmap.GetPixel(1, 1, &color), Gdiplus::Ok);
  EXPECT_EQ(color.GetValue(), 0xFF00FF00u);
  // The width is 2, so x = 2 is the first column outside.
  EXPECT_EQ(bitmap.GetPixel(2, 0, &color), Gdiplus::InvalidParameter);
}

// Builds a 2 × 2 GIF in memory as a checkerboard: index 0 is opaque red, and index 1 is blue in
// the table but marked transparent.
std::vector<BYTE> transparentGif() {
  std::vector<BYTE> bytes;
  // giflib passes its output here, and UserData is the vector given to EGifOpen. The callback must
  // return n, because a smaller count means a failed write.
  auto write = [](GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, write, &error);
  GifColorType colors[2] = {{255, 0, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colors);
  EGifPutScreenDesc(gif, 2, 2, 8, 0, map);
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = 1;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  // The graphics control extension applies to the image that follows it, so it has to be written
  // before the image descriptor.
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  // Without a local colour map the frame uses the one from the screen descriptor.
  EGifPutImageDesc(gif, 0, 0, 2, 2, false, nullptr);
  GifByteType rows[2][2] = {{0, 1}, {1, 0}};
  EGifPutLine(gif, rows[0], 2);
  EGifPutLine(gif, rows[1], 2);
  // Closing writes the trailer, so bytes is complete only after this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

// 16384 × 1: the source positions times the width no longer fit 32 bits.
TEST(OlePicture, RendersTheFarEndOfAWidePicture) {
  // The width is about 433,493 in HIMETRIC units; times 16384 pixels that is some 7.1 billion,
  // beyond the 4,294,967,296 values of 32 bits.
  const LONG w = 16384;
  std::vector<BYTE> bmp(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
  // The vector holds just the two headers at this point, so its size is the offset of the pixels.
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, static_cast<DWORD>(bmp.size())};
  BITMAPINFOHEADER head{sizeof(BITMAPINFOHEADER), w, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(bmp.data(), &file, sizeof file);
  std::memcpy(bmp.data() + sizeof file, &head, sizeof head);
  // Pixels are blue, green, red: blue everywhere except for the red last one. The row takes 49152
  // bytes, already a multiple of 4, so it needs no padding.
  for (LONG x = 0; x < w; ++x) bmp.insert(bmp.end(), {BYTE(x == w - 1 ? 0 : 255), 0, BYTE(x == w - 1 ? 255 : 0)});
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  stream->Write(bmp.data(), static_cast<ULONG>(bmp.size()), nullptr);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  IPicture* picture = nullptr;
  ASSERT_EQ(OleLoadPicture(stream, static_cast<LONG>(bmp.size()), FALSE, IID_IPicture,
                           reinterpret_cast<void**>(&picture)),
            S_OK);
  stream->Release();
  OLE_XSIZE_HIMETRIC hmWidth = 0;
  OLE_YSIZE_HIMETRIC hmHeight = 0;
  picture->get_Width(&hmWidth);
  picture->get_Height(&hmHeight);
  // At 96 pixels per inch and 2540 units per inch one pixel is 26 units after rounding.
  const OLE_XSIZE_HIMETRIC onePixel = MulDiv(1, 2540, 96);
  Canvas c(1, 1, 0xFF00FF00);
  // The source y axis of a picture points upwards, so starting at the full height with a negative
  // extent draws it upright. Horizontally just the last pixel's worth of units is taken.
  ASSERT_EQ(picture->Render(c.dc, 0, 0, 1, 1, hmWidth - onePixel, hmHeight, onePixel, -hmHeight, nullptr), S_OK);
  EXPECT_EQ(c.at(0, 0) & 0xFFFFFF, 0xFF0000u);  // the red last pixel
  picture->Release();
}

TEST(OlePicture, GifFrameRendersUprightWithItsTransparency) {
  std::vector<BYTE> gif = transparentGif();
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  stream->Write(gif.data(), static_cast<ULONG>(gif.size()), nullptr);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  IPicture* picture = nullptr;
  ASSERT_EQ(OleLoadPicture(stream, static_cast<LONG>(gif.size()), FALSE, IID_IPicture,
                           reinterpret_cast<void**>(&picture)),
            S_OK);
  stream->Release();
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  // Two pixels are 52.9 units, rounded to 53.
  EXPECT_EQ(w, MulDiv(2, 2540, 96));
  EXPECT_EQ(h, w);
  DWORD attributes = 0;
  picture->get_Attributes(&attributes);
  EXPECT_TRUE(attributes & PICTURE_TRANSPARENT);
  // The opaque green background tells untouched pixels from written ones, and the 4 × 4 canvas
  // leaves a border round the 2 × 2 picture.
  Canvas c(4, 4, 0xFF00FF00);
  ASSERT_EQ(picture->Render(c.dc, 1, 1, 2, 2, 0, h, w, -h, nullptr), S_OK);
  EXPECT_EQ(c.at(1, 1), 0x00FF0000u);  // red, alpha 0 as GDI writes
  EXPECT_EQ(c.at(2, 1), 0xFF00FF00u);  // transparent: untouched
  EXPECT_EQ(c.at(1, 2), 0xFF00FF00u);
  EXPECT_EQ(c.at(2, 2), 0x00FF0000u);
  EXPECT_EQ(c.at(0, 0), 0xFF00FF00u);
  picture->Release();

  IStream* junk = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &junk), S_OK);
  // The signature is valid, but two bytes are too few for the screen descriptor, so the load has
  // to fail in the decoder and not on an unknown format.
  junk->Write("GIF89a??", 8, nullptr);
  junk->Seek(zero, STREAM_SEEK_SET, nullptr);
  void* none = nullptr;
  EXPECT_EQ(OleLoadPicture(junk, 8, FALSE, IID_IPicture, &none), CTL_E_INVALIDPICTURE);
  EXPECT_EQ(none, nullptr);
  junk->Release();
}

}  // namespace
