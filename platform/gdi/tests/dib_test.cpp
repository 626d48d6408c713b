// DIB sections of every depth: their layout as GetObject reports it, colour tables, drawing
// into and copying out of them, and the calls that move bits in and out.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A BITMAPINFO with room for a full colour table.
struct Info {
  BITMAPINFOHEADER header;
  // The table must follow the header directly, as in BITMAPINFO, because asInfo reinterprets the
  // whole structure.
  RGBQUAD colors[256];
};

// A positive h describes bottom-up rows and a negative one top-down rows. The number of colours
// goes into biClrUsed, where 0 means the default for the depth. The table holds 256 entries, so
// colors must not be longer.
Info infoFor(int w, int h, WORD bpp, std::vector<RGBQUAD> colors = {}) {
  Info info{};
  info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, bpp, BI_RGB, 0, 0, 0,
                                 static_cast<DWORD>(colors.size()), 0};
  std::copy(colors.begin(), colors.end(), info.colors);
  return info;
}

// The result points into i, so the Info has to outlive the call that receives it.
const BITMAPINFO* asInfo(const Info& i) { return reinterpret_cast<const BITMAPINFO*>(&i); }

struct DepthCase {
  WORD bpp;
  // Rows are rounded up to whole DWORDs: 5 pixels of 24 bits are 120 bits, which need four DWORDs
  // or 16 bytes, while 5 pixels of 1 bit still take 4 bytes.
  LONG stride;  // for 5 pixels
};

class Depths : public ::testing::TestWithParam<DepthCase> {};

// Every depth draws and reads back the colours it can hold, with DWORD-aligned bottom-up rows.
TEST_P(Depths, LayoutAndRoundTripOfColours) {
  const DepthCase& c = GetParam();
  // RGBQUAD lists blue, green, red, so the second entry is red and the third blue.
  const std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
  // One bit per pixel can index two entries; 4 and 8 bits get four here, and the deeper formats
  // carry no table.
  Info info = infoFor(5, 2, c.bpp, c.bpp <= 8 ? std::vector<RGBQUAD>(table.begin(), table.begin() + (c.bpp == 1 ? 2 : 4)) : std::vector<RGBQUAD>{});
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, asInfo(info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  ASSERT_NE(bits, nullptr);
  DIBSECTION ds{};
  // GetObject chooses what to fill by the buffer's size: a DIBSECTION here, and just the BITMAP
  // part further down.
  ASSERT_EQ(GetObject(bmp, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
  EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  // infoFor passed 0 for the image size, so this value was worked out from the stride and the two
  // rows.
  EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(c.stride * 2));
  BITMAP bm{};
  EXPECT_EQ(GetObject(bmp, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));

  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  const COLORREF wanted = RGB(255, 0, 0);  // entry 1 of every colour table
  EXPECT_EQ(SetPixel(dc, 4, 0, wanted), wanted);
  EXPECT_EQ(GetPixel(dc, 4, 0), wanted);
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(0, 0, 0));
  // Bottom-up: the top row is the last in memory.
  const BYTE* lastRow = static_cast<const BYTE*>(bits) + c.stride;
  // A new section starts zeroed, so a byte other than zero in the second row of memory shows that
  // the pixel drawn at y = 0 landed there.
  EXPECT_NE(std::memcmp(lastRow, std::vector<BYTE>(static_cast<size_t>(c.stride)).data(), static_cast<size_t>(c.stride)), 0);
  // A bitmap cannot be deleted while a DC holds it, so the old one goes back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
}

INSTANTIATE_TEST_SUITE_P(All, Depths,
                         ::testing::Values(DepthCase{32, 20}, DepthCase{24, 16}, DepthCase{16, 12}, DepthCase{8, 8},
                                           DepthCase{4, 4}, DepthCase{1, 4}));

TEST(Dib, SixteenBitPixelsAreFiveFiveFive) {
  Info info = infoFor(1, 1, 16);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, asInfo(info), DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  SetPixel(dc, 0, 0, RGB(255, 8, 0));
  // Each channel keeps its top five bits: 255 >> 3 is 31 and 8 >> 3 is 1. Red sits at bit 10 and
  // green at bit 5. Expanding them again gives exactly 255 and 8, so the colour survives reading
  // back.
  EXPECT_EQ(*static_cast<WORD*>(bits), (31 << 10) | (1 << 5));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 8, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST(Dib, PaletteImagesCopyThroughTheirColourTableAndChangeWithIt) {
  Info info = infoFor(2, 1, 8, {{0, 0, 255, 0}, {0, 255, 0, 0}});
  void* bits = nullptr;
  HBITMAP pal = CreateDIBSection(nullptr, asInfo(info), DIB_RGB_COLORS, &bits, nullptr, 0);
  // The section starts with zeros, so the left pixel stays index 0, red, and the right one becomes
  // index 1, green.
  static_cast<BYTE*>(bits)[1] = 1;
  HDC palDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldPal = SelectObject(palDC, pal);
  RGBQUAD table[256]{};
  // The count is 256 although two colours were supplied: an 8-bit section has a full table.
  EXPECT_EQ(GetDIBColorTable(palDC, 0, 256, table), 256u);
  EXPECT_EQ(table[1].rgbGreen, 255);

  // The negative height makes the rows top-down, and each 32-bit pixel reads as 0x00RRGGBB.
  Info out = infoFor(2, -1, 32);
  void* outBits = nullptr;
  HBITMAP dst = CreateDIBSection(nullptr, asInfo(out), DIB_RGB_COLORS, &outBits, nullptr, 0);
  HDC dstDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldDst = SelectObject(dstDC, dst);
  BitBlt(dstDC, 0, 0, 2, 1, palDC, 0, 0, SRCCOPY);
  EXPECT_EQ(static_cast<uint32_t*>(outBits)[0], 0x00FF0000u);
  EXPECT_EQ(static_cast<uint32_t*>(outBits)[1], 0x0000FF00u);
  const RGBQUAD blue{255, 0, 0, 0};
  // Only the table entry changes; the index stored in bits is still 1, so the next copy turns the
  // right pixel blue without touching the image.
  EXPECT_EQ(SetDIBColorTable(palDC, 1, 1, &blue), 1u);
  BitBlt(dstDC, 0, 0, 2, 1, palDC, 0, 0, SRCCOPY);
  EXPECT_EQ(static_cast<uint32_t*>(outBits)[1], 0x000000FFu);
  // Into the palette image: the nearest entry.
  SetPixel(dstDC, 0, 0, RGB(250, 10, 10));
  BitBlt(palDC, 0, 0, 2, 1, dstDC, 0, 0, SRCCOPY);
  // The reddish (250, 10, 10) is closest to entry 0, and the right pixel, blue since the last
  // copy, matches entry 1 exactly.
  EXPECT_EQ(static_cast<BYTE*>(bits)[0], 0);
  EXPECT_EQ(static_cast<BYTE*>(bits)[1], 1);
  SelectObject(dstDC, oldDst);
  SelectObject(palDC, oldPal);
  DeleteDC(dstDC);
  DeleteDC(palDC);
  DeleteObject(dst);
  DeleteObject(pal);
}

TEST(Dib, GetAndSetDIBitsConvertBetweenFormats) {
  HDC screen = GetDC(nullptr);
  HBITMAP ddb = CreateCompatibleBitmap(screen, 3, 2);
  Info in = infoFor(3, 2, 24);
  // Bottom-up 24-bit rows of 12 bytes: the first row in memory is the bottom one.
  BYTE rows[24] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  EXPECT_EQ(SetDIBits(screen, ddb, 0, 2, rows, asInfo(in), DIB_RGB_COLORS), 2);
  // With a bit count of 0 and no buffer, GetDIBits fills in the header and copies no pixels.
  Info query{};
  query.header.biSize = sizeof(BITMAPINFOHEADER);
  EXPECT_NE(GetDIBits(screen, ddb, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&query), DIB_RGB_COLORS), 0);
  EXPECT_EQ(query.header.biBitCount, 32);
  EXPECT_EQ(query.header.biWidth, 3);
  // The negative height asks for top-down rows, so pixels[0] is the top left pixel although rows
  // held the bottom row first. Its bytes 1, 2, 3 are blue, green and red, which makes 0x00030201.
  Info out = infoFor(3, -2, 32);
  uint32_t pixels[6] = {};
  EXPECT_EQ(GetDIBits(screen, ddb, 0, 2, pixels, reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 2);
  EXPECT_EQ(pixels[0], 0x00030201u);  // top row, first pixel
  EXPECT_EQ(pixels[3], 0x00FF0000u);  // bottom row: red
  EXPECT_EQ(pixels[5], 0x000000FFu);
  // A null buffer asks for the size: 3 pixels of 4 bytes over 2 rows are 24.
  LONG size = GetBitmapBits(ddb, 0, nullptr);
  EXPECT_EQ(size, 24);
  std::vector<BYTE> raw(static_cast<size_t>(size));
  EXPECT_EQ(GetBitmapBits(ddb, size, raw.data()), size);
  // Bitmap bits run from the top row down, so byte 0 is the blue of the top left pixel and changes
  // 0x01 to 0x77.
  raw[0] = 0x77;
  EXPECT_EQ(SetBitmapBits(ddb, static_cast<DWORD>(size), raw.data()), size);
  EXPECT_EQ(GetDIBits(screen, ddb, 0, 2, pixels, reinterpret_cast<BITMAPINFO*>(&out), DIB_RGB_COLORS), 2);
  EXPECT_EQ(pixels[0], 0x00030277u);
  // Palette indices are refused for this 32-bit format, and 0 scan lines are reported.
  EXPECT_EQ(GetDIBits(screen, ddb, 0, 2, pixels, reinterpret_cast<BITMAPINFO*>(&out), DIB_PAL_COLORS), 0);
  ReleaseDC(nullptr, screen);
  DeleteObject(ddb);
}

TEST(Dib, StretchDIBitsAndSetDIBitsToDeviceReadDIBCoordinatesFromTheBottom) {
  Info dstInfo = infoFor(2, -2, 32);
  void* p = nullptr;
  HBITMAP dst = CreateDIBSection(nullptr, asInfo(dstInfo), DIB_RGB_COLORS, &p, nullptr, 0);
  auto* out = static_cast<uint32_t*>(p);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dst);
  Info src = infoFor(1, 2, 32);
  const uint32_t column[2] = {0x00000011, 0x00000022};  // bottom, top
  // The return value counts scan lines, not pixels. The single source column is doubled across, so
  // both pixels of a row are equal.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 1, 2, column, asInfo(src), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(out[0], 0x22u);
  EXPECT_EQ(out[1], 0x22u);
  EXPECT_EQ(out[2], 0x11u);
  // The source rectangle of the bottom pixel only, from DIB row 0.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 1, 1, 0, 0, 1, 1, column, asInfo(src), DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(out[0], 0x11u);
  // Sixteen bytes are the four pixels; clearing them keeps the earlier results from passing for
  // those of the next call.
  std::memset(out, 0, 16);
  // The destination starts at x = 1, so the right column is written, out[1] and out[3], and out[0]
  // must stay 0.
  EXPECT_EQ(SetDIBitsToDevice(dc, 1, 0, 1, 2, 0, 0, 0, 2, column, asInfo(src), DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[1], 0x22u);
  EXPECT_EQ(out[3], 0x11u);
  EXPECT_EQ(out[0], 0u);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dst);
}

TEST(Dib, RefusedHeadersSayWhy) {
  Info bad = infoFor(0, 1, 32);
  // Starting from a pointer other than null shows that the failed call itself cleared it.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, asInfo(bad), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  Info odd = infoFor(1, 1, 7);
  EXPECT_EQ(CreateDIBSection(nullptr, asInfo(odd), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  Info rle = infoFor(1, 1, 8);
  rle.header.biCompression = BI_RLE8;
  EXPECT_EQ(CreateDIBSection(nullptr, asInfo(rle), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // 40000 × 40000 pixels of 4 bytes are 6,400,000,000 bytes, more than 32 bits can count, so the
  // size must be refused rather than wrap round to a small allocation.
  Info huge = infoFor(40000, 40000, 32);
  EXPECT_EQ(CreateDIBSection(nullptr, asInfo(huge), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // A zero-sized bitmap is the shared 1×1 monochrome one.
  HBITMAP empty = CreateBitmap(0, 0, 1, 1, nullptr);
  BITMAP bm{};
  GetObject(empty, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
}

}  // namespace
