// Bitmaps on the clipboard: the window library keeps clipboard data as bytes shared by the
// user's processes; for CF_BITMAP those bytes are a packed DIB (what CF_DIB holds), written and
// read here.
#include "internal.h"

#include <cstdlib>
#include <cstring>

namespace pf::gdi {
namespace {

constexpr LONG kMaxDimension = 32767;

size_t rowBytes(LONG width, WORD bpp) { return ((static_cast<size_t>(width) * bpp + 31) / 32) * 4; }

// A 32-bit bottom-up DIB of the bitmap, as Windows renders CF_DIB from a bitmap.
bool encodeBitmap(HBITMAP bitmap, std::vector<char>& out) {
  BITMAP info{};
  if (!bitmap || GetObject(bitmap, sizeof(info), &info) != sizeof(info)) return false;
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = info.bmWidth;
  h.biHeight = info.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(rowBytes(h.biWidth, 32) * static_cast<size_t>(h.biHeight));
  out.assign(sizeof(h) + h.biSizeImage, 0);
  std::memcpy(out.data(), &h, sizeof(h));
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(h.biHeight), out.data() + sizeof(h),
                        reinterpret_cast<BITMAPINFO*>(out.data()), DIB_RGB_COLORS);
  DeleteDC(dc);
  return lines == h.biHeight;
}

// Where the pixels of a packed DIB start, when the bytes hold the whole header, its masks and
// colour table, and every row; 0 when they do not.
size_t pixelOffset(const std::vector<char>& dib) {
  BITMAPINFOHEADER h{};
  if (dib.size() < sizeof(h)) return 0;
  std::memcpy(&h, dib.data(), sizeof(h));
  if (h.biSize < sizeof(h) || h.biSize > dib.size() || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biWidth > kMaxDimension || h.biHeight < -kMaxDimension || h.biHeight > kMaxDimension)
    return 0;
  size_t table = 0;
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(h)) table += 3 * sizeof(DWORD);
  if (h.biBitCount <= 8) {
    const size_t full = size_t(1) << h.biBitCount;
    table += (h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full) * sizeof(RGBQUAD);
  }
  const size_t offset = h.biSize + table;
  const size_t pixels = rowBytes(h.biWidth, h.biBitCount) * static_cast<size_t>(std::abs(h.biHeight));
  return offset + pixels <= dib.size() ? offset : 0;
}

HBITMAP decodeBitmap(const std::vector<char>& dib) {
  const size_t offset = pixelOffset(dib);
  if (!offset) return nullptr;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  return CreateDIBitmap(nullptr, &info->bmiHeader, CBM_INIT, dib.data() + offset, info, DIB_RGB_COLORS);
}

[[maybe_unused]] const bool g_registered = [] {
  setClipboardBitmapCodec({encodeBitmap, decodeBitmap, [](HBITMAP bitmap) { DeleteObject(bitmap); }});
  return true;
}();

}  // namespace
}  // namespace pf::gdi
