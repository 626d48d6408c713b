// Layered windows: constant alpha and colour key, per-pixel alpha from UpdateLayeredWindow,
// and the composition of what a window shows.
#include "internal.h"

#include "pf/compose.h"

namespace pf::gdi {
namespace {

// Decides what a window's pixels look like on screen, from its surface, its region and its layered
// attributes. SetLayeredWindowAttributes and UpdateLayeredWindow store the attributes, and the
// latter can also fill the surface from a source DC. composeWindow later reads the surface row by
// row and passes the pixels inside the region through shownPixel, which applies colour key and
// alpha. The surface keeps the values as they were copied in, while the composed bitmap has
// straight alpha.
constexpr uint32_t kRgbMask = 0x00FFFFFF;

bool isLayered(HWND hwnd) { return (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

// Copies the source DC's pixels (raw 32-bit values, alpha included) into the window surface.
bool copyIntoSurface(HWND hwnd, HDC hdcSrc, POINT from, SIZE size) {
  auto src = dcOf(hdcSrc);
  if (!src || !src->target()) return false;
  auto surface = windowSurface(hwnd);
  if (!surface) return false;
  const Bitmap& source = *src->target();
  // The point is in the source DC's coordinates and has to be mapped to bitmap pixels before the
  // bounds test.
  const POINT origin = src->toTarget(from.x, from.y);
  const LONG width = std::min<LONG>(size.cx, surface->width), height = std::min<LONG>(size.cy, surface->height);
  std::vector<uint32_t> row(static_cast<size_t>(std::max<LONG>(width, 0)));
  for (LONG y = 0; y < height; ++y) {
    const LONG sy = origin.y + y;
    for (LONG x = 0; x < width; ++x) {
      const LONG sx = origin.x + x;
      const bool inside = sx >= 0 && sy >= 0 && sx < source.width && sy < source.height;
      // Pixels outside the source become 0. A 32-bit source is copied raw to keep its alpha, and
      // other depths are converted to a colour first.
      row[static_cast<size_t>(x)] = !inside ? 0 : source.bpp == 32 ? source.rawAt(sx, sy) : source.colorOfRaw(source.rawAt(sx, sy));
    }
    surface->writeRaw(0, y, width, row.data());
  }
  return true;
}

uint32_t unpremultiplied(uint32_t pixel, uint32_t alpha) {
  // Guards the division below; a fully transparent pixel has no colour to recover.
  if (alpha == 0) return 0;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // Adding alpha / 2 rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128 = 128.
    // A channel above its alpha is capped at 255 so it can't spill into the next one.
    const uint32_t c = std::min<uint32_t>(255, (((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha);
    out |= c << shift;
  }
  return out;
}

// One surface pixel as the screen shows it, straight alpha.
uint32_t shownPixel(uint32_t pixel, const std::optional<LayeredAttributes>& layered) {
  if (!layered) return (pixel & kRgbMask) | 0xFF000000u;
  // A layered window shows nothing until its attributes are set.
  if (!layered->set) return 0;
  // The key is compared without the alpha byte, on the stored colour, before any unpremultiplying.
  if ((layered->flags & LWA_COLORKEY) && (pixel & kRgbMask) == bgraOf(plainColor(layered->key))) return 0;
  uint32_t alpha = (layered->flags & LWA_ALPHA) ? layered->alpha : 255;
  if (!layered->perPixel) return (pixel & kRgbMask) | (alpha << 24);
  const uint32_t own = pixel >> 24;
  const uint32_t rgb = unpremultiplied(pixel, own);
  // Multiplies both alphas, rounded: 128 and 128 give (16384 + 127) / 255 = 64.
  alpha = (own * alpha + 127) / 255;
  return alpha ? (rgb | (alpha << 24)) : 0;
}

}  // namespace
}  // namespace pf::gdi

namespace pf {

// Returns null without a surface or when the bitmap can't be made. The surface is only read, so
// composing again starts from the same pixels.
std::shared_ptr<gdi::Bitmap> composeWindow(HWND topLevel) {
  auto surface = gdi::windowSurface(topLevel);
  if (!surface) return nullptr;
  auto out = gdi::Bitmap::create(surface->width, surface->height, 32, true, true);
  if (!out) return nullptr;
  const auto layered = layeredAttributes(topLevel);
  const auto region = windowRegion(topLevel);
  std::vector<uint32_t> row(static_cast<size_t>(surface->width));
  for (LONG y = 0; y < surface->height; ++y) {
    surface->readRaw(0, y, surface->width, row.data());
    for (LONG x = 0; x < surface->width; ++x) {
      uint32_t& p = row[static_cast<size_t>(x)];
      // With no region the whole window counts; otherwise pixels outside it become fully
      // transparent.
      p = region && !region->contains(x, y) ? 0 : gdi::shownPixel(p, layered);
    }
    out->writeRaw(0, y, surface->width, row.data());
  }
  return out;
}

}  // namespace pf

using namespace pf::gdi;

extern "C" {

BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
  if (!IsWindow(hwnd)) return failWith<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (!isLayered(hwnd) || (dwFlags & ~static_cast<DWORD>(LWA_COLORKEY | LWA_ALPHA)))
    return failWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  pf::LayeredAttributes a;
  a.key = crKey;
  a.alpha = bAlpha;
  a.flags = dwFlags;
  if (!pf::setLayeredAttributes(hwnd, a)) return failWith<BOOL>(ERROR_ACCESS_DENIED, FALSE);
  // Marks the window, its frame and its children for repainting under the new attributes.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

// Windows answers only for attributes SetLayeredWindowAttributes gave.
BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) {
  if (!IsWindow(hwnd)) return failWith<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  auto a = pf::layeredAttributes(hwnd);
  if (!a || !a->set || a->perPixel) return failWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  // Null pointers are skipped, so a caller can ask for just one of the values.
  if (pcrKey) *pcrKey = a->key;
  if (pbAlpha) *pbAlpha = a->alpha;
  if (pdwFlags) *pdwFlags = a->flags;
  return TRUE;
}

BOOL WINAPI UpdateLayeredWindow(HWND hWnd, HDC, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc,
                                COLORREF crKey, BLENDFUNCTION* pblend, DWORD dwFlags) {
  if (!IsWindow(hWnd)) return failWith<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  // A source DC needs a source point, and ULW_ALPHA needs a blend function, which is dereferenced
  // further down.
  if (!isLayered(hWnd) || (dwFlags & ~static_cast<DWORD>(ULW_COLORKEY | ULW_ALPHA | ULW_OPAQUE)) ||
      ((dwFlags & ULW_ALPHA) && !pblend) || (hdcSrc && !pptSrc) || (psize && (psize->cx <= 0 || psize->cy <= 0)))
    return failWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  RECT r{};
  GetWindowRect(hWnd, &r);
  // Whichever of position and size is not given keeps its current value.
  const POINT at = pptDst ? *pptDst : POINT{r.left, r.top};
  const SIZE size = psize ? *psize : SIZE{r.right - r.left, r.bottom - r.top};
  // The move and resize come before the copy, because copyIntoSurface cuts the picture to the
  // surface's size.
  if (pptDst || psize)
    SetWindowPos(hWnd, nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  // Without a source DC the surface keeps its pixels and just the attributes and placement change.
  if (hdcSrc && !copyIntoSurface(hWnd, hdcSrc, *pptSrc, size)) return failWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  // Built afresh on each call, so a key or alpha from an earlier call does not carry over unless
  // its flag is passed again.
  pf::LayeredAttributes a;
  if (dwFlags & ULW_COLORKEY) {
    a.flags |= LWA_COLORKEY;
    a.key = crKey;
  }
  if (dwFlags & ULW_ALPHA) {
    a.flags |= LWA_ALPHA;
    a.alpha = pblend->SourceConstantAlpha;
    // AC_SRC_ALPHA means premultiplied source pixels, which is why shownPixel divides the alpha
    // out again.
    a.perPixel = (pblend->AlphaFormat & AC_SRC_ALPHA) != 0;
  }
  return pf::setLayeredAttributes(hWnd, a) ? TRUE : failWith<BOOL>(ERROR_ACCESS_DENIED, FALSE);
}

}  // extern "C"
