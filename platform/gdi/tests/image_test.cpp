// Pictures in and out: PNG, JPEG, BMP and GIF files made here with the reference libraries,
// loaded through CImage from files and streams, and saved back; the memory stream itself.
#include <afxwin.h>
#include <atlimage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <png.h>
#define XMD_H
#include <jpeglib.h>

namespace {

// Builds small PNG, JPEG, GIF and BMP pictures in memory, loads them through CImage from a file or
// a memory stream, and compares size, depth, colour table and pixels with the values they were
// made from. The encoders return byte vectors; writeFile puts these on disk at a tempPath, and
// loadFromMemory wraps them in a stream instead. Later tests go the other way, saving images or
// windows and loading the result back, or work on the memory stream directly. The environment
// variable TQ_TEST_HOME must name an existing directory before a test asks for a path. Some tests
// write the same file several times, so each load has to follow its own write.
std::string tempPath(const char* name) { return std::string(std::getenv("TQ_TEST_HOME")) + "/" + name; }

// A fatal assertion needs a function that returns void, and it ends only this helper: the calling
// test runs on to its load.
void writeFile(const std::string& path, const std::vector<BYTE>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A w×h picture of distinct straight BGRA values.
uint32_t patternPixel(int x, int y) {
  // Blue, green, red and alpha sit from the low byte up, each wrapped to 8 bits. At (4, 2) they
  // are 148, 106, 15 and 120, giving 0x780F6A94. Blue is above alpha there, which premultiplied
  // pixels cannot have, so a loader that premultiplied would be noticed.
  return static_cast<uint32_t>((x * 37) & 0xFF) | (static_cast<uint32_t>((y * 53) & 0xFF) << 8) |
         (static_cast<uint32_t>((x * y + 7) & 0xFF) << 16) | (static_cast<uint32_t>((x + y) * 20 & 0xFF) << 24);
}

std::vector<BYTE> pngOf(int w, int h, png_uint_32 format, const std::vector<BYTE>& pixels,
                        const std::vector<BYTE>& colormap = {}, int entries = 0) {
  // The library wants its opaque pointer null and unused fields zero, hence the braces.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(entries);
  png_alloc_size_t size = 0;
  // With no memory given, this call only works out the size needed; the second call encodes into a
  // buffer of that size. The row stride of 0 means tightly packed rows. The checks are not fatal
  // because the function returns a value.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  std::vector<BYTE> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  // The second call sets size to the bytes really written, so anything beyond them is dropped.
  out.resize(size);
  return out;
}

// Returns what is stored, not the colour shown: the index at 8 bits, blue-green-red without alpha
// at 24, alpha included at 32. GetPixel is the one that goes through the colour table. Other
// depths give 0.
uint32_t pixelAt(CImage& image, int x, int y) {
  auto* p = static_cast<const BYTE*>(image.GetPixelAddress(x, y));
  switch (image.GetBPP()) {
    case 32: return *reinterpret_cast<const uint32_t*>(p);
    case 24: return p[0] | (p[1] << 8) | (p[2] << 16);
    case 8: return *p;
    default: return 0;
  }
}

TEST(ImageLoad, PngWithAlphaKeepsStraightAlphaInA32BitImage) {
  const int w = 5, h = 3;
  std::vector<BYTE> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = patternPixel(x, y);
      // PNG_FORMAT_BGRA names the order in memory, so the low byte, blue, goes first.
      pixels.insert(pixels.end(), {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)});
    }
  const std::string path = tempPath("alpha.png");
  writeFile(path, pngOf(w, h, PNG_FORMAT_BGRA, pixels));
  CImage image;
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  EXPECT_EQ(image.GetWidth(), w);
  EXPECT_EQ(image.GetHeight(), h);
  EXPECT_EQ(image.GetBPP(), 32);
  EXPECT_TRUE(image.IsDIBSection());
  EXPECT_LT(image.GetPitch(), 0);  // bottom-up, as loaded images are
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(pixelAt(image, x, y), patternPixel(x, y)) << x << "," << y;
}

TEST(ImageLoad, PalettePngBecomesAnIndexedImageWithItsColourTable) {
  const int w = 4, h = 2;
  std::vector<BYTE> colormap = {0, 0, 255, 0, 255, 0, 255, 0, 0, 10, 20, 30};  // BGR entries
  std::vector<BYTE> indices = {0, 1, 2, 3, 3, 2, 1, 0};
  std::vector<BYTE> file = pngOf(w, h, PNG_FORMAT_BGR_COLORMAP, indices, colormap, 4);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(stream->Write(file.data(), static_cast<ULONG>(file.size()), nullptr), S_OK);
  LARGE_INTEGER zero{};
  // Writing leaves the position at the end; without going back to the start the loader would find
  // nothing to read.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  CImage image;
  ASSERT_EQ(image.Load(stream), S_OK);
  // The pixels and the table are read after the stream is gone, so the image may not depend on it.
  // Created with TRUE, the stream frees its memory block with its last reference.
  stream->Release();
  ASSERT_EQ(image.GetBPP(), 8);
  EXPECT_TRUE(image.IsIndexed());
  RGBQUAD table[4] = {};
  image.GetColorTable(0, 4, table);
  // Entries were given blue first, so entry 0, {0, 0, 255}, is pure red, and entry 3, {10, 20,
  // 30}, has blue 10 and red 30.
  EXPECT_EQ(table[0].rgbRed, 255);
  EXPECT_EQ(table[3].rgbBlue, 10);
  EXPECT_EQ(table[3].rgbRed, 30);
  // Walks the picture row by row: i = 5 is x 1, y 1, where the index is 2.
  for (int i = 0; i < w * h; ++i) EXPECT_EQ(pixelAt(image, i % w, i / w), indices[i]);
  // Recolouring the table recolours the picture, the indices stay.
  RGBQUAD grey{0x80, 0x80, 0x80, 0};
  image.SetColorTable(0, 1, &grey);
  EXPECT_EQ(image.GetPixel(0, 0), RGB(0x80, 0x80, 0x80));
  EXPECT_EQ(pixelAt(image, 0, 0), 0u);
}

// Encodes tightly packed RGB rows into out, replacing what it held. The rgb vector must hold w * h
// * 3 bytes, since each row pointer is computed without a check.
bool writeJpeg(const std::vector<BYTE>& rgb, int w, int h, std::vector<BYTE>& out) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  // The error manager has to be in place before the compressor is created, because creation can
  // already report errors. The standard one ends the process on a fatal error, so a failed encode
  // does not return here.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // A null buffer and zero size make the library allocate and grow the output itself; the caller
  // then owns it and releases it with free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before, and the quality after,
  // or the defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The library advances next_scanline with each row written. With w = 16, row 2 starts at byte
    // 96.
    JSAMPROW row = const_cast<BYTE*>(rgb.data()) + cinfo.next_scanline * w * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Buffer and size are final only once compression is finished, and the copy must be made before
  // the buffer is freed.
  out.assign(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return true;
}

TEST(ImageLoad, JpegDecodesTo24BitsCloseToItsSource) {
  const int w = 16, h = 16;
  std::vector<BYTE> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool left = x < 8;
      rgb.insert(rgb.end(), {BYTE(left ? 200 : 20), BYTE(y < 8 ? 40 : 160), BYTE(90)});
    }
  std::vector<BYTE> jpeg;
  ASSERT_TRUE(writeJpeg(rgb, w, h, jpeg));
  const std::string path = tempPath("flat.jpg");
  writeFile(path, jpeg);
  CImage image;
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  ASSERT_EQ(image.GetBPP(), 24);
  // The four samples fall one in each colour quadrant and keep away from the edges at 8, where
  // lossy coding and coarser colour sampling smear most. The tolerance of 6 covers the remaining
  // rounding.
  for (int y : {2, 13})
    for (int x : {2, 13}) {
      const COLORREF c = image.GetPixel(x, y);
      // For x 2, y 13 the offset is (13 * 16 + 2) * 3 = 630, the entry with 200, 160, 90.
      const BYTE* want = &rgb[(y * w + x) * 3];
      EXPECT_NEAR(GetRValue(c), want[0], 6);
      EXPECT_NEAR(GetGValue(c), want[1], 6);
      EXPECT_NEAR(GetBValue(c), want[2], 6);
    }
}

TEST(ImageSave, BmpAndPngRoundTripsKeepDepthAndPixels) {
  struct Case {
    int bpp;
    const char* file;
  } cases[] = {{24, "round.bmp"}, {32, "round.png"}, {8, "indexed.bmp"}, {8, "indexed.png"}};
  for (const Case& k : cases) {
    CImage image;
    // A negative height makes the rows run top-down, while a loaded image may run bottom-up.
    // Comparing by coordinates with GetPixel keeps the row order out of the result.
    ASSERT_TRUE(image.Create(7, -5, k.bpp));
    if (k.bpp == 8) {
      RGBQUAD table[3] = {{1, 2, 3, 0}, {200, 100, 50, 0}, {9, 99, 199, 0}};
      image.SetColorTable(0, 3, table);
    }
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        auto* p = static_cast<BYTE*>(image.GetPixelAddress(x, y));
        // Indices stay within 0 to 2, the entries set above. The other depths get full alpha, with
        // which straight and premultiplied colour are the same number.
        const uint32_t v = k.bpp == 8 ? static_cast<uint32_t>((x + y) % 3) : patternPixel(x, y) | 0xFF000000u;
        // Copies just the low bytes of v: the index at 8 bits, blue, green and red at 24, all four
        // at 32. Writing four bytes every time would run into the neighbouring pixels and past the
        // row.
        std::memcpy(p, &v, static_cast<size_t>(k.bpp / 8));
      }
    const std::string path = tempPath(k.file);
    ASSERT_EQ(image.Save(path.c_str()), S_OK) << k.file;
    CImage back;
    ASSERT_EQ(back.Load(path.c_str()), S_OK) << k.file;
    ASSERT_EQ(back.GetBPP(), k.bpp) << k.file;
    ASSERT_EQ(back.GetWidth(), 7);
    ASSERT_EQ(back.GetHeight(), 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(back.GetPixel(x, y), image.GetPixel(x, y)) << k.file << " " << x << "," << y;
    if (k.bpp == 8) {
      RGBQUAD entry{};
      // RGBQUAD starts with blue, so entry 1, {200, 100, 50}, comes back with blue 200.
      back.GetColorTable(1, 1, &entry);
      EXPECT_EQ(entry.rgbBlue, 200);
    }
  }
}

// Encodes every frame at full size over one shared four-colour map. Each frame must hold w * h
// indices from 0 to 3; a transparent value of -1 means no transparent index.
std::vector<BYTE> gifOf(int w, int h, const std::vector<std::vector<BYTE>>& frames, int transparent) {
  struct Sink {
    std::vector<BYTE> bytes;
  } sink;
  // The lambda captures nothing, so it converts to the plain function pointer giflib takes, and it
  // reaches the sink through UserData. Returning n reports that all bytes were taken; a smaller
  // count would be a write error.
  auto write = [](GifFileType* gif, const GifByteType* data, int n) {
    auto* s = static_cast<Sink*>(gif->UserData);
    s->bytes.insert(s->bytes.end(), data, data + n);
    return n;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&sink, write, &error);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // giflib accepts only map sizes that are a power of two.
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EXPECT_EQ(EGifPutScreenDesc(gif, w, h, 8, 3, map), GIF_OK);
  for (const auto& frame : frames) {
    GraphicsControlBlock gcb{};
    gcb.DelayTime = 10;
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A graphics control extension applies to the image that follows it, so it has to come before
    // the image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr), GIF_OK);
    for (int y = 0; y < h; ++y) EGifPutLine(gif, const_cast<GifByteType*>(frame.data() + y * w), w);
  }
  // Closing writes the trailer and frees gif, so the bytes are complete only after this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return sink.bytes;
}

TEST(ImageLoad, GifLoadsItsFirstFrameWithTheTransparentIndex) {
  std::vector<BYTE> first = {0, 1, 2, 3, 3, 2};
  std::vector<BYTE> second = {1, 1, 1, 1, 1, 1};
  const std::string path = tempPath("two.gif");
  writeFile(path, gifOf(3, 2, {first, second}, 3));
  CImage image;
  ASSERT_EQ(image.Load(path.c_str()), S_OK);
  ASSERT_EQ(image.GetBPP(), 8);
  EXPECT_EQ(image.GetTransparentColor(), 3);
  // The second frame is all index 1, so five of these six positions would differ if it were loaded
  // or drawn over the first.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pixelAt(image, i % 3, i / 3), first[i]);
  EXPECT_EQ(image.GetPixel(1, 0), RGB(0, 255, 0));
}

TEST(ImageLoad, BadInputsFailAndLeaveTheImageEmpty) {
  CImage image;
  EXPECT_TRUE(FAILED(image.Load(tempPath("missing.png").c_str())));
  EXPECT_TRUE(image.IsNull());
  const std::string junk = tempPath("junk.png");
  writeFile(junk, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  EXPECT_EQ(image.Load(junk.c_str()), E_FAIL);
  std::vector<BYTE> cut = pngOf(4, 4, PNG_FORMAT_BGR, std::vector<BYTE>(48, 7));
  // Half the file still begins with the PNG signature, so it is recognised as a PNG and has to
  // fail on missing data.
  cut.resize(cut.size() / 2);
  writeFile(junk, cut);
  EXPECT_EQ(image.Load(junk.c_str()), E_FAIL);
  // Bytes 10 to 13 hold the pixel offset, here 0xFFFF, far past the end of the 60-byte file.
  std::vector<BYTE> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
  bmp.resize(60, 0);
  writeFile(junk, bmp);
  EXPECT_EQ(image.Load(junk.c_str()), E_FAIL);
  EXPECT_TRUE(image.IsNull());
}

// A GIF of one frame, its sizes and place given, its pixels a few damaged LZW bytes.
std::vector<BYTE> gifClaiming(WORD screenW, WORD screenH, WORD left, WORD frameW, WORD frameH) {
  // GIF stores words low byte first: 65000, which is 0xFDE8, becomes 0xE8, 0xFD.
  auto word = [](WORD v) { return std::vector<BYTE>{BYTE(v & 0xFF), BYTE(v >> 8)}; };
  std::vector<BYTE> gif = {'G', 'I', 'F', '8', '9', 'a'};
  for (WORD v : {screenW, screenH}) for (BYTE b : word(v)) gif.push_back(b);
  // Zero flags mean no global colour table, so the image descriptor can start straight after these
  // bytes.
  gif.insert(gif.end(), {0, 0, 0, ','});
  for (WORD v : {left, WORD(0), frameW, frameH}) for (BYTE b : word(v)) gif.push_back(b);
  gif.insert(gif.end(), {0, 2, 2, 0x4C, 0x01, 0, ';'});
  return gif;
}

// Returns the result of the load instead of checking it, so callers can expect success, failure or
// either.
HRESULT loadFromMemory(CImage& image, const std::vector<BYTE>& bytes) {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  HRESULT hr = image.Load(stream);
  stream->Release();
  return hr;
}

TEST(ImageLoad, PicturesBeyondThePixelLimitAreRefusedBeforeDecoding) {
  std::vector<BYTE> jpeg;
  ASSERT_TRUE(writeJpeg(std::vector<BYTE>(8 * 8 * 3, 90), 8, 8, jpeg));
  // 8000 × 3000: each side allowed, the pixels are not.
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    // After the marker 0xFF 0xC0 come two length bytes and one precision byte, then height and
    // width, high byte first. 3000 is written as 0x0B 0xB8 and 8000 as 0x1F 0x40; the loop bound
    // keeps i + 8 inside the data.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = 3000 >> 8, jpeg[i + 6] = 3000 & 0xFF, jpeg[i + 7] = 8000 >> 8, jpeg[i + 8] = 8000 & 0xFF;
      break;
    }
  }
  // The file is its two headers, 54 bytes, with the pixel offset pointing at its end: the size is
  // claimed and no pixels follow.
  std::vector<BYTE> bmp(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER), 0);
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, static_cast<DWORD>(bmp.size())};
  BITMAPINFOHEADER head{sizeof(BITMAPINFOHEADER), 8000, 3000, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(bmp.data(), &file, sizeof file);
  std::memcpy(bmp.data() + sizeof file, &head, sizeof head);
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"jpeg header", jpeg},
      {"bmp header", bmp},
      {"gif screen", gifClaiming(32767, 32767, 0, 1, 1)},
      {"gif frame", gifClaiming(1, 1, 0, 32767, 32767)},
      {"gif frame placed far out", gifClaiming(1, 1, 65000, 1, 1)},
  };
  for (const auto& c : cases) {
    CImage image;
    EXPECT_EQ(loadFromMemory(image, c.bytes), E_FAIL) << c.what;
    EXPECT_TRUE(image.IsNull()) << c.what;
  }
  // A screen of no size is no size to refuse: the picture takes its frame's size.
  std::vector<BYTE> noScreen = gifOf(3, 2, {{0, 1, 2, 3, 3, 2}}, -1);
  // Bytes 6 to 9, right after the signature, are the screen's width and height.
  std::fill(noScreen.begin() + 6, noScreen.begin() + 10, BYTE(0));
  CImage image;
  ASSERT_EQ(loadFromMemory(image, noScreen), S_OK);
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
}

TEST(ImageLoad, DamagedGifsFailOrLoadAndNeverThrow) {
  const std::vector<BYTE> gif = gifOf(3, 2, {{0, 1, 2, 3, 3, 2}, {1, 1, 1, 1, 1, 1}}, 3);
  // Tries each shorter prefix, starting with an empty stream. The result of the load is ignored,
  // as both outcomes are allowed.
  for (size_t cut = 0; cut < gif.size(); ++cut) {
    std::vector<BYTE> damaged(gif.begin(), gif.begin() + static_cast<long>(cut));
    CImage image;
    EXPECT_NO_THROW(loadFromMemory(image, damaged)) << cut;
  }
  // Starts behind the six signature bytes so that the data still reads as a GIF. Of the values,
  // 0x21 and 0x2C introduce an extension and an image, and 0 and 0xFF are the extremes of a length
  // byte.
  for (size_t at = 6; at < gif.size(); ++at) {
    for (BYTE value : {BYTE(0), BYTE(0xFF), BYTE(0x21), BYTE(0x2C)}) {
      std::vector<BYTE> damaged = gif;
      damaged[at] = value;
      CImage image;
      EXPECT_NO_THROW(loadFromMemory(image, damaged)) << at << " " << int(value);
    }
  }
}

TEST(ImageDraw, DrawPicksAlphaBlendForAlphaImagesAndItsDcIsShared) {
  CImage source;
  ASSERT_TRUE(source.Create(2, 1, 32, CImage::createAlphaChannel));
  auto* p = static_cast<uint32_t*>(source.GetPixelAddress(0, 0));
  p[0] = 0x80000040;  // premultiplied blue 0x40 at half alpha
  p[1] = 0xFF00FF00;
  CImage target;
  ASSERT_TRUE(target.Create(2, 1, 32));
  HDC dc = target.GetDC();
  EXPECT_EQ(target.GetDC(), dc);  // the same DC while in use
  SetPixel(dc, 0, 0, RGB(200, 0, 0));
  ASSERT_TRUE(source.Draw(dc, 0, 0));
  // One release for each GetDC above, before the pixels are read directly.
  target.ReleaseDC();
  target.ReleaseDC();
  const uint32_t out = *static_cast<uint32_t*>(target.GetPixelAddress(0, 0));
  // The source covers 128 of 255, so 200 * 127 / 255 is about 100. Its blue is already
  // premultiplied and is added unscaled.
  EXPECT_NEAR(static_cast<int>((out >> 16) & 0xFF), 100, 1);  // red halved under the source
  EXPECT_NEAR(static_cast<int>(out & 0xFF), 0x40, 1);
  EXPECT_EQ(*static_cast<uint32_t*>(target.GetPixelAddress(1, 0)) & 0xFFFFFF, 0x00FF00u);
  // Detach hands the bitmap over and leaves the image empty.
  HBITMAP h = source.Detach();
  EXPECT_TRUE(source.IsNull());
  CImage other;
  other.Attach(h);
  EXPECT_EQ(other.GetWidth(), 2);
}

TEST(GlobalStream, ReadsWritesSeeksGrowsAndClones) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(block), "abcd", 4);
  GlobalUnlock(block);
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &s), S_OK);
  char buf[8] = {};
  ULONG n = 0;
  // Asking for more than is left still succeeds; the count tells how much came.
  ASSERT_EQ(s->Read(buf, 8, &n), S_OK);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  ASSERT_EQ(s->Write("efgh", 4, &n), S_OK);  // grows the block
  STATSTG st{};
  s->Stat(&st, STATFLAG_NONAME);
  EXPECT_EQ(st.cbSize.QuadPart, 8u);
  HGLOBAL under = nullptr;
  // The handle is fetched again because the block has grown since it was passed in.
  ASSERT_EQ(GetHGlobalFromStream(s, &under), S_OK);
  EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(under)), 8), "abcdefgh");
  GlobalUnlock(under);
  LARGE_INTEGER back{};
  back.QuadPart = -3;
  ULARGE_INTEGER pos{};
  ASSERT_EQ(s->Seek(back, STREAM_SEEK_END, &pos), S_OK);
  // Three back from the end of 8 bytes is 5.
  EXPECT_EQ(pos.QuadPart, 5u);
  IStream* clone = nullptr;
  ASSERT_EQ(s->Clone(&clone), S_OK);
  // The clone starts at the original's position, 5, and sees the same bytes.
  ASSERT_EQ(clone->Read(buf, 3, &n), S_OK);
  EXPECT_EQ(std::string(buf, 3), "fgh");
  back.QuadPart = -1;
  // A position before the start is refused.
  EXPECT_EQ(s->Seek(back, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  clone->Release();
  s->Release();
  EXPECT_NE(GlobalSize(under), 0u);  // not freed: the stream did not own it
  GlobalFree(under);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
}

}  // namespace

#include "pf/gdi.h"

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST(Screenshot, AWindowIsSavedAsTheImageItShows) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "TqShotPlain";
  RegisterClass(&wc);
  HWND top = CreateWindowEx(0, "TqShotPlain", "", WS_POPUP | WS_VISIBLE, 30, 20, 12, 8, nullptr, nullptr, nullptr,
                            nullptr);
  HWND child = CreateWindowEx(0, "TqShotPlain", "", WS_CHILD | WS_VISIBLE, 4, 2, 3, 3, top, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  HDC dc = GetDC(top);
  RECT all{0, 0, 12, 8};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // The parent is filled before the child: without WS_CLIPCHILDREN its drawing may cover the
  // child's area.
  FillRect(dc, &all, red);
  ReleaseDC(top, dc);
  HDC cdc = GetDC(child);
  RECT inner{0, 0, 3, 3};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(cdc, &inner, blue);
  ReleaseDC(child, cdc);
  const std::string path = tempPath("shot.png");
  ASSERT_TRUE(pf::gdi::saveWindowPng(top, path.c_str()));
  CImage shot;
  ASSERT_EQ(shot.Load(path.c_str()), S_OK);
  EXPECT_EQ(shot.GetWidth(), 12);
  EXPECT_EQ(shot.GetHeight(), 8);
  EXPECT_EQ(shot.GetPixel(0, 0), RGB(255, 0, 0));
  // The child covers x 4 to 6 and y 2 to 4 of its parent, so this point shows that children are
  // part of the picture.
  EXPECT_EQ(shot.GetPixel(5, 3), RGB(0, 0, 255));
  ASSERT_TRUE(pf::gdi::saveWindowPng(child, path.c_str()));
  ASSERT_EQ(shot.Load(path.c_str()), S_OK);
  EXPECT_EQ(shot.GetWidth(), 3);
  EXPECT_EQ(shot.GetPixel(1, 1), RGB(0, 0, 255));
  DestroyWindow(top);
  // The handle no longer names a window, so nothing can be saved.
  EXPECT_FALSE(pf::gdi::saveWindowPng(top, path.c_str()));
  DeleteObject(red);
  DeleteObject(blue);
}

}  // namespace
