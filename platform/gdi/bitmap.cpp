// Bitmaps and DIB sections: creation, the pixel codecs of every format, and the calls that
// move bits in and out (GetDIBits, SetDIBits, Get/SetBitmapBits, colour tables).
#include "internal.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace pf::gdi {
namespace {

// Pixels travel in two forms: raw values as a format stores them, and colours packed with blue in
// the lowest byte. GetDIBits and SetDIBits wrap the caller's DIB in a Bitmap that does not own its
// memory, so moving bits either way is a row conversion between two Bitmap objects. Where formats
// differ, a row becomes colours first and then raw values of the receiving bitmap. Row indexes
// count from the top of the picture, so scan lines of bottom-up data are turned round before a row
// is read or written.
constexpr LONG kMaxDimension = 32767;
// The side limit alone is not enough: 32767 by 32767 at 32 bits would need about 4 GB, so
// Bitmap::create also checks the total against this 1 GB cap.
constexpr size_t kMaxBytes = size_t(1) << 30;

// Rounds a row up to whole 32-bit units for DIBs and to whole 16-bit units for device bitmaps.
// Three pixels at 24 bits are 72 bits: (72 + 31) / 32 * 4 gives 12 bytes, (72 + 15) / 16 * 2 gives
// 10. The bit count is kept in 64 bits so that the product cannot overflow for any LONG width.
LONG strideOf(LONG width, WORD bpp, bool dwordAligned) {
  const int64_t bitsPerRow = static_cast<int64_t>(width) * bpp;
  return dwordAligned ? static_cast<LONG>(((bitsPerRow + 31) / 32) * 4) : static_cast<LONG>(((bitsPerRow + 15) / 16) * 2);
}

bool validDepth(WORD bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// Packs a table entry as 0x00RRGGBB, the same layout that 24-bit pixels have when read
// little-endian; rgbReserved is dropped.
uint32_t quadColor(const RGBQUAD& q) {
  return static_cast<uint32_t>(q.rgbBlue) | (static_cast<uint32_t>(q.rgbGreen) << 8) |
         (static_cast<uint32_t>(q.rgbRed) << 16);
}

// Bit-field masks sit right after the first 40 bytes of every header form; the colour table
// follows the whole header.
const DWORD* masksOf(const BITMAPINFO* info) { return reinterpret_cast<const DWORD*>(info->bmiColors); }
// The offset comes from biSize, so the longer header forms work too. Table and masks do not
// compete for the same bytes, because acceptedHeader allows BI_BITFIELDS at 16 and 32 bits only,
// where there is no table.
const RGBQUAD* tableOf(const BITMAPINFO* info) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize);
}

bool is565(const BITMAPINFO* info) {
  const DWORD* m = masksOf(info);
  return m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F;
}

// Whether the header describes a format this layer stores; sets the last error when not.
bool acceptedHeader(const BITMAPINFO* info) {
  // The size is tested first because every later read, the masks included, relies on at least a
  // full BITMAPINFOHEADER being there.
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return failWith(ERROR_INVALID_PARAMETER, false);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative height is valid and marks a top-down DIB, hence the test for zero alone and the
  // limit on the absolute value.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > kMaxDimension || std::abs(h.biHeight) > kMaxDimension ||
      !validDepth(h.biBitCount))
    return failWith(ERROR_INVALID_PARAMETER, false);
  if (h.biCompression == BI_RGB) return true;
  if (h.biCompression != BI_BITFIELDS) return failWith(ERROR_INVALID_PARAMETER, false);
  const DWORD* m = masksOf(info);
  // The codecs know just two 16-bit layouts, 5-6-5 and 5-5-5, and one 32-bit layout. Any other
  // mask set is refused here, since colorOfRaw would otherwise read the channels from the wrong
  // bits.
  if (h.biBitCount == 16 && (is565(info) || (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F))) return true;
  if (h.biBitCount == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF) return true;
  return failWith(ERROR_INVALID_PARAMETER, false);
}

// Number of entries the caller supplies: biClrUsed when it is set and smaller than the full table,
// else the full table. At 8 bits, a biClrUsed of 16 gives 16, while 0 or 300 gives 256.
size_t colorCount(const BITMAPINFOHEADER& h) {
  if (h.biBitCount > 8) return 0;
  const size_t full = size_t(1) << h.biBitCount;
  return h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full;
}

// Returns a table of full size for the depth, whatever the caller supplied, so that each possible
// pixel value has an entry. With 16 colours given at 8 bits, entries 16 to 255 stay black. Depths
// above 8 get an empty table.
std::vector<RGBQUAD> colorTableOf(const BITMAPINFO* info) {
  std::vector<RGBQUAD> colors(info->bmiHeader.biBitCount <= 8 ? size_t(1) << info->bmiHeader.biBitCount : 0);
  const size_t given = colorCount(info->bmiHeader);
  for (size_t i = 0; i < given && i < colors.size(); ++i) {
    colors[i] = tableOf(info)[i];
    colors[i].rgbReserved = 0;
  }
  return colors;
}

// Copies rows of one bitmap into another of the same size, converting where formats differ.
void convertRows(const Bitmap& src, LONG srcTop, Bitmap& dst, LONG dstTop, LONG rows) {
  // The narrower bitmap sets the length, so neither row is overrun when widths differ. Rows are
  // not checked here: the caller must pass row ranges that lie inside both bitmaps.
  std::vector<uint32_t> line(static_cast<size_t>(std::min(src.width, dst.width)));
  const LONG w = static_cast<LONG>(line.size());
  // Raw values may be copied unchanged only when they mean the same colour on both sides. For
  // palette formats that includes equal tables, so the colours of both bitmaps must be set before
  // this call.
  const bool same = src.sameFormat(dst);
  for (LONG i = 0; i < rows; ++i) {
    if (same) {
      src.readRaw(0, srcTop + i, w, line.data());
    } else {
      src.readColors(0, srcTop + i, w, line.data());
      for (uint32_t& v : line) v = dst.rawOfColor(v);
    }
    dst.writeRaw(0, dstTop + i, w, line.data());
  }
}

}  // namespace

// Returns null for a bad size or depth as well as for lack of memory and sets no error itself;
// callers choose the error code. dibSection also selects the row alignment, so it must be right
// from the start.
std::shared_ptr<Bitmap> Bitmap::create(LONG width, LONG height, WORD bpp, bool topDown, bool dibSection) {
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension || !validDepth(bpp)) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  b->bpp = bpp;
  b->topDown = topDown;
  b->dibSection = dibSection;
  b->stride = strideOf(width, bpp, dibSection);
  if (b->byteSize() > kMaxBytes) return nullptr;
  // The trailing parentheses zero the memory, so a new bitmap starts with raw value 0 everywhere.
  // The nothrow form turns a failed allocation into the null test below.
  b->memory_.reset(new (std::nothrow) BYTE[b->byteSize()]());
  if (!b->memory_) return nullptr;
  b->bits = b->memory_.get();
  if (bpp <= 8) b->colors.assign(size_t(1) << bpp, RGBQUAD{});
  // A 1-bit device bitmap has a fixed table, 0 black and 1 white. A 1-bit DIB section keeps the
  // zeroed table until its creator fills it in.
  if (bpp == 1 && !dibSection) b->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  return b;
}

// Wraps the caller's memory without copying or owning it: memory_ stays empty, and the view must
// not outlive the buffer. The buffer has to hold all rows the header describes, each padded to 32
// bits, since its length is not known here.
std::shared_ptr<Bitmap> Bitmap::view(const BITMAPINFO* info, const void* bits) {
  if (!acceptedHeader(info) || !bits) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  auto b = std::make_shared<Bitmap>();
  b->width = h.biWidth;
  b->height = std::abs(h.biHeight);
  b->bpp = h.biBitCount;
  b->topDown = h.biHeight < 0;
  b->dibSection = true;
  b->rgb565 = h.biBitCount == 16 && h.biCompression == BI_BITFIELDS && is565(info);
  b->stride = strideOf(b->width, b->bpp, true);
  b->colors = colorTableOf(info);
  // The const is dropped because GetDIBits writes its result through such a view. Views made from
  // const input are only read.
  b->bits = static_cast<BYTE*>(const_cast<void*>(bits));
  return b;
}

// Reads one pixel without bounds checks, so x and y must lie inside the bitmap. Within a byte the
// leftmost pixel is in the highest bits: at 4 bits an even x takes the upper half, and at 1 bit x
// = 10 reads byte 1 shifted right by 5.
uint32_t Bitmap::rawAt(LONG x, LONG y) const {
  const BYTE* r = row(y);
  switch (bpp) {
    case 32: {
      uint32_t v;
      std::memcpy(&v, r + x * 4, 4);
      return v;
    }
    case 24: return r[x * 3] | (r[x * 3 + 1] << 8) | (r[x * 3 + 2] << 16);
    case 16: return r[x * 2] | (r[x * 2 + 1] << 8);
    case 8: return r[x];
    case 4: return (x & 1) ? (r[x / 2] & 0x0F) : (r[x / 2] >> 4);
    default: return (r[x / 8] >> (7 - (x & 7))) & 1;
  }
}

// The inverse of rawAt, with the same precondition. Below 8 bits the byte is read, changed and
// written back, so that neighbouring pixels keep their values: at 1 bit, x = 10 touches only bit
// 0x20 of byte 1.
void Bitmap::setRaw(LONG x, LONG y, uint32_t v) {
  BYTE* r = row(y);
  switch (bpp) {
    case 32: std::memcpy(r + x * 4, &v, 4); break;
    case 24:
      r[x * 3] = static_cast<BYTE>(v);
      r[x * 3 + 1] = static_cast<BYTE>(v >> 8);
      r[x * 3 + 2] = static_cast<BYTE>(v >> 16);
      break;
    case 16:
      r[x * 2] = static_cast<BYTE>(v);
      r[x * 2 + 1] = static_cast<BYTE>(v >> 8);
      break;
    case 8: r[x] = static_cast<BYTE>(v); break;
    case 4:
      r[x / 2] = (x & 1) ? static_cast<BYTE>((r[x / 2] & 0xF0) | (v & 0x0F))
                         : static_cast<BYTE>((r[x / 2] & 0x0F) | ((v & 0x0F) << 4));
      break;
    default: {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
      r[x / 8] = (v & 1) ? (r[x / 8] | bit) : (r[x / 8] & ~bit);
    }
  }
}

uint32_t Bitmap::colorOfRaw(uint32_t raw) const {
  switch (bpp) {
    case 32: return raw;
    case 24: return raw & 0xFFFFFF;
    case 16: {
      uint32_t r, g, b;
      if (rgb565) {
        r = (raw >> 11) & 31;
        g = (raw >> 5) & 63;
        b = raw & 31;
        // The top bits are repeated at the bottom so that the full range is reached: 63 becomes
        // 252 | 3 = 255, where a plain shift would stop at 252. Five-bit channels do the same
        // below, 31 giving 248 | 7 = 255 and 16 giving 132.
        g = (g << 2) | (g >> 4);
      } else {
        r = (raw >> 10) & 31;
        g = (raw >> 5) & 31;
        b = raw & 31;
        g = (g << 3) | (g >> 2);
      }
      r = (r << 3) | (r >> 2);
      b = (b << 3) | (b >> 2);
      return b | (g << 8) | (r << 16);
    }
    // An index beyond the table shows as black instead of reading past its end.
    default: return raw < colors.size() ? quadColor(colors[raw]) : 0;
  }
}

// At 16 bits the low bits of each channel are cut off, which exactly undoes the widening in
// colorOfRaw, so a stored pixel survives a round trip. Pure red becomes 0xF800 in 5-6-5 and 0x7C00
// in 5-5-5.
uint32_t Bitmap::rawOfColor(uint32_t c) const {
  const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  switch (bpp) {
    case 32: return c;
    case 24: return c & 0xFFFFFF;
    case 16:
      return rgb565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3) : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    default: {
      // Palette formats take the entry with the smallest squared RGB distance. Against black and
      // white, grey 0x808080 is 3 * 128 * 128 = 49152 from black and 3 * 127 * 127 = 48387 from
      // white, so white wins. The strict comparison keeps the first of equal entries, and an empty
      // table gives 0.
      uint32_t best = 0;
      int64_t bestDistance = INT64_MAX;
      for (size_t i = 0; i < colors.size(); ++i) {
        const int64_t dr = int64_t(colors[i].rgbRed) - r, dg = int64_t(colors[i].rgbGreen) - g,
                      db = int64_t(colors[i].rgbBlue) - b;
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
          bestDistance = d;
          best = static_cast<uint32_t>(i);
          if (d == 0) break;
        }
      }
      return best;
    }
  }
}

void Bitmap::readRaw(LONG x, LONG y, LONG count, uint32_t* out) const {
  if (bpp == 32) {
    std::memcpy(out, row(y) + x * 4, static_cast<size_t>(count) * 4);
    return;
  }
  const BYTE* r = row(y);
  if (bpp == 24) {
    for (LONG i = 0; i < count; ++i) {
      const BYTE* p = r + (x + i) * 3;
      out[i] = p[0] | (p[1] << 8) | (p[2] << 16);
    }
    return;
  }
  if (bpp == 1) {
    for (LONG i = 0; i < count; ++i) out[i] = (r[(x + i) / 8] >> (7 - ((x + i) & 7))) & 1;
    return;
  }
  for (LONG i = 0; i < count; ++i) out[i] = rawAt(x + i, y);
}

void Bitmap::writeRaw(LONG x, LONG y, LONG count, const uint32_t* in) {
  if (bpp == 32) {
    std::memcpy(row(y) + x * 4, in, static_cast<size_t>(count) * 4);
    return;
  }
  for (LONG i = 0; i < count; ++i) setRaw(x + i, y, in[i]);
}

// Reads raw values into out and converts them in place, so no second buffer is needed. At 32 bits
// the raw value is the colour already, top byte included.
void Bitmap::readColors(LONG x, LONG y, LONG count, uint32_t* out) const {
  readRaw(x, y, count, out);
  if (bpp == 32) return;
  for (LONG i = 0; i < count; ++i) out[i] = colorOfRaw(out[i]);
}

// True when a raw value means the same colour in both bitmaps. Row order and stride play no part,
// as the row calls handle them; rgbReserved is ignored because it does not affect the colour.
bool Bitmap::sameFormat(const Bitmap& o) const {
  if (bpp != o.bpp || rgb565 != o.rgb565) return false;
  if (bpp > 8) return true;
  return std::equal(colors.begin(), colors.end(), o.colors.begin(), o.colors.end(), [](const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
  });
}

std::shared_ptr<Bitmap> compatibleBitmap(const DeviceContext* dc, LONG cx, LONG cy) {
  // A 1-bit result comes only from a memory DC whose current target is monochrome. Without a DC
  // the result is 32-bit, which CreateDIBitmap relies on when it is given no HDC.
  const bool mono = dc && dc->kind == DeviceContext::Kind::Memory && dc->target() && dc->target()->monochromeDevice();
  return Bitmap::create(cx, cy, mono ? 1 : 32, true, false);
}

}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (nWidth < 0 || nHeight < 0 || nPlanes != 1 || !(nBitCount == 1 || nBitCount == 16 || nBitCount == 24 || nBitCount == 32))
    return failWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  // A zero side is not an error: the caller gets the shared default bitmap's handle.
  if (nWidth == 0 || nHeight == 0) return defaultBitmapHandle();
  auto b = Bitmap::create(nWidth, nHeight, static_cast<WORD>(nBitCount), true, false);
  if (!b) return failWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // One copy is enough because the new bitmap is top-down with 16-bit row alignment, the layout
  // lpBits must have. The caller's buffer has to hold byteSize() bytes.
  if (lpBits) std::memcpy(b->bits, lpBits, b->byteSize());
  return static_cast<HBITMAP>(insertObject(b));
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm) {
  if (!pbm) return failWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  auto dc = dcOf(hdc);
  if (!dc) return nullptr;
  if (cx < 0 || cy < 0) return failWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  if (cx == 0 || cy == 0) return defaultBitmapHandle();
  auto b = compatibleBitmap(dc.get(), cx, cy);
  if (!b) return failWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  return static_cast<HBITMAP>(insertObject(b));
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD offset) {
  // Cleared before any check, so that a failed call leaves null rather than an old pointer.
  if (ppvBits) *ppvBits = nullptr;
  if (!acceptedHeader(pbmi)) return nullptr;
  // Sections backed by a file mapping are not kept by this layer; colours come as RGB values.
  if (hSection || usage != DIB_RGB_COLORS) return failWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  auto b = Bitmap::create(h.biWidth, std::abs(h.biHeight), h.biBitCount, h.biHeight < 0, true);
  if (!b) return failWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // Must follow create, which fills the table of a palette bitmap with zeros.
  b->colors = colorTableOf(pbmi);
  b->rgb565 = h.biBitCount == 16 && h.biCompression == BI_BITFIELDS && is565(pbmi);
  b->header = h;
  b->header.biSize = sizeof(BITMAPINFOHEADER);
  b->header.biPlanes = 1;
  b->header.biSizeImage = static_cast<DWORD>(b->byteSize());
  // The caller gets the bitmap's own memory, so what it writes there is seen by later drawing
  // without a call in between.
  if (ppvBits) *ppvBits = b->bits;
  return static_cast<HBITMAP>(insertObject(b));
}

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                              const BITMAPINFO* pbmi, UINT iUsage) {
  if (!pbmih) return failWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  auto dc = hdc ? dcOf(hdc) : nullptr;
  if (hdc && !dc) return nullptr;
  // Only the size comes from pbmih; the depth follows the DC. Pixels in pjBits are described by
  // pbmi and converted by SetDIBits.
  auto b = compatibleBitmap(dc.get(), pbmih->biWidth, std::abs(pbmih->biHeight));
  if (!b) return failWith<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
  HBITMAP h = static_cast<HBITMAP>(insertObject(b));
  if ((flInit & CBM_INIT) && pjBits && pbmi &&
      SetDIBits(hdc, h, 0, static_cast<UINT>(b->height), pjBits, pbmi, iUsage) == 0) {
    // The handle is already registered at this point, so a failed initialisation has to delete it
    // or the bitmap would stay behind.
    DeleteObject(h);
    return nullptr;
  }
  return h;
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  auto b = bitmapOf(hbm);
  if (!b) return 0;
  if (!lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS)
    return failWith(ERROR_INVALID_PARAMETER, 0);
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (h.biBitCount == 0) {
    // The caller asks for the bitmap's own format.
    h.biWidth = b->width;
    // Only a top-down DIB section reports a negative height. Device bitmaps are described as
    // bottom-up even though they are stored top-down.
    h.biHeight = b->topDown && b->dibSection ? -b->height : b->height;
    h.biPlanes = 1;
    h.biBitCount = b->bpp;
    h.biCompression = b->rgb565 ? BI_BITFIELDS : BI_RGB;
    // DIB rows are padded to 32 bits, so the size is worked out afresh instead of taken from the
    // bitmap's own stride, which may be padded to 16.
    h.biSizeImage = static_cast<DWORD>(strideOf(b->width, b->bpp, true) * b->height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    if (b->rgb565) {
      DWORD* m = reinterpret_cast<DWORD*>(lpbmi->bmiColors);
      m[0] = 0xF800, m[1] = 0x07E0, m[2] = 0x001F;
    }
    return b->height;
  }
  if (!validDepth(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0) return failWith(ERROR_INVALID_PARAMETER, 0);
  // Palette formats are given the bitmap's own table; a monochrome result is black and white.
  std::vector<RGBQUAD> table;
  if (h.biBitCount <= 8) {
    if (h.biBitCount == b->bpp)
      table = b->colors;
    else if (h.biBitCount == 1)
      table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    else
      return failWith(ERROR_INVALID_PARAMETER, 0);
    // Writes the full table, up to 256 entries at 8 bits, so the caller's structure needs room for
    // it even when it asks for the header alone.
    std::memcpy(lpbmi->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    h.biClrUsed = 0;
  }
  const LONG outHeight = std::abs(h.biHeight);
  h.biSizeImage = static_cast<DWORD>(strideOf(h.biWidth, h.biBitCount, true) * outHeight);
  if (!lpvBits) return outHeight;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
    return failWith(ERROR_INVALID_PARAMETER, 0);
  auto out = Bitmap::view(lpbmi, lpvBits);
  if (!out) return 0;
  if (h.biBitCount <= 8) out->colors = table;
  // Scan lines count from the bottom of a bottom-up DIB and from the top of a top-down one.
  const LONG first = static_cast<LONG>(std::min<UINT>(start, static_cast<UINT>(outHeight)));
  const LONG lines = std::min<LONG>(static_cast<LONG>(std::min<UINT>(cLines, INT_MAX)), std::min(outHeight, b->height) - first);
  if (lines <= 0) return 0;
  for (LONG i = 0; i < lines; ++i) {
    const LONG scan = first + i;
    const LONG outRow = out->topDown ? scan : out->height - 1 - scan;
    const LONG srcRow = out->topDown ? scan : b->height - 1 - scan;
    if (srcRow < 0 || srcRow >= b->height) continue;
    convertRows(*b, srcRow, *out, outRow, 1);
  }
  return lines;
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse) {
  auto b = bitmapOf(hbm);
  if (!b) return 0;
  if (ColorUse != DIB_RGB_COLORS) return failWith(ERROR_INVALID_PARAMETER, 0);
  auto src = Bitmap::view(lpbmi, lpBits);
  if (!src) return 0;
  const LONG first = static_cast<LONG>(std::min<UINT>(start, static_cast<UINT>(src->height)));
  const LONG lines = std::min<LONG>(static_cast<LONG>(std::min<UINT>(cLines, INT_MAX)), src->height - first);
  if (lines <= 0) return 0;
  // The scan lines given are the first ones of the DIB: bottom-up data holds them from the bottom.
  for (LONG i = 0; i < lines; ++i) {
    const LONG scan = first + i;
    const LONG srcRow = src->topDown ? scan : src->height - 1 - scan;
    const LONG dstRow = src->topDown ? scan : b->height - 1 - scan;
    // Rows that fall outside the target are skipped but still counted. A bottom-up DIB of 100 rows
    // set into a bitmap 80 high drops scans 80 to 99 and returns 100.
    if (dstRow < 0 || dstRow >= b->height) continue;
    convertRows(*src, srcRow, *b, dstRow, 1);
  }
  return lines;
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  auto b = bitmapOf(hbit);
  if (!b) return 0;
  // These calls exchange rows packed to 16 bits, whatever the bitmap's own stride. A 1-bit DIB
  // section 8 pixels wide stores 4 bytes a row but passes 2.
  const LONG rowBytes = strideOf(b->width, b->bpp, false);
  const LONG total = rowBytes * b->height;
  if (!lpvBits) return total;
  if (cb < 0) return failWith(ERROR_INVALID_PARAMETER, 0);
  const LONG wanted = std::min(cb, total);
  BYTE* out = static_cast<BYTE*>(lpvBits);
  for (LONG y = 0, done = 0; y < b->height && done < wanted; ++y) {
    const LONG n = std::min(rowBytes, wanted - done);
    std::memcpy(out + done, b->row(y), static_cast<size_t>(std::min(n, b->stride)));
    done += n;
  }
  return wanted;
}

LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits) {
  auto b = bitmapOf(hbm);
  if (!b) return 0;
  if (!pvBits) return failWith(ERROR_INVALID_PARAMETER, 0);
  const LONG rowBytes = strideOf(b->width, b->bpp, false);
  const LONG total = rowBytes * b->height;
  const LONG given = static_cast<LONG>(std::min<DWORD>(cb, static_cast<DWORD>(total)));
  const BYTE* in = static_cast<const BYTE*>(pvBits);
  for (LONG y = 0, done = 0; y < b->height && done < given; ++y) {
    const LONG n = std::min({rowBytes, given - done, b->stride});
    std::memcpy(b->row(y), in + done, static_cast<size_t>(n));
    // Moves on by a whole packed row even when the last one was cut short, which ends the loop
    // after a partial row.
    done += rowBytes;
  }
  return given;
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
  auto dc = dcOf(hdc);
  if (!dc) return 0;
  const auto& b = dc->target();
  if (!b || !b->dibSection || b->bpp > 8 || !prgbq) return 0;
  if (iStart >= b->colors.size()) return 0;
  // iStart is known to be below the size here, so the subtraction cannot wrap. With 16 entries, a
  // start of 10 and a count of 20, 6 are returned.
  const UINT n = std::min<UINT>(cEntries, static_cast<UINT>(b->colors.size()) - iStart);
  std::memcpy(prgbq, b->colors.data() + iStart, n * sizeof(RGBQUAD));
  return n;
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
  auto dc = dcOf(hdc);
  if (!dc) return 0;
  const auto& b = dc->target();
  if (!b || !b->dibSection || b->bpp > 8 || !prgbq) return 0;
  if (iStart >= b->colors.size()) return 0;
  const UINT n = std::min<UINT>(cEntries, static_cast<UINT>(b->colors.size()) - iStart);
  for (UINT i = 0; i < n; ++i) {
    // Stored pixel values stay as they are; the pixels using these entries show the new colours
    // from now on.
    b->colors[iStart + i] = prgbq[i];
    b->colors[iStart + i].rgbReserved = 0;
  }
  return n;
}

}  // extern "C"
