// Shared between the parts of the graphics library: failure helpers, the raster engine the
// drawing calls go through, and the word that a handle ended.
#pragma once

#include <windows.h>

#include "pf/gdi.h"
#include "pf/paint.h"
#include "pf/user.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace pf::gdi {

template <class T>
T failWith(DWORD error, T value) {
  SetLastError(error);
  return value;
}

uint32_t ropTernary(BYTE code, uint32_t p, uint32_t s, uint32_t d);
uint32_t ropBinary(int rop2, uint32_t p, uint32_t d);
inline BYTE ropCode(DWORD rop) { return static_cast<BYTE>((rop >> 16) & 0xFF); }
inline bool ropUsesSource(BYTE code) { return ((code >> 2) & 0x33) != (code & 0x33); }
inline bool ropUsesPattern(BYTE code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }
// A value with every bit of the bitmap's pixel set (the "all ones" of WHITENESS and NOT).
uint32_t pixelMask(const Bitmap& b);

// A brush as it paints one target: the raw value for each target pixel, or none where a
// hatched brush leaves the background alone (TRANSPARENT mode) or the brush is hollow.
class BrushPaint {
 public:
  BrushPaint(const DeviceContext& dc, const Brush* brush, const Bitmap& target);
  bool hollow() const { return hollow_; }
  bool solid() const { return solid_; }
  uint32_t solidRaw() const { return solidRaw_; }
  bool at(LONG tx, LONG ty, uint32_t* raw) const;

 private:
  bool hollow_ = false;
  bool solid_ = true;
  uint32_t solidRaw_ = 0;
  // Patterns, as raw values of the target, repeating from the brush origin.
  LONG width_ = 0;
  LONG height_ = 0;
  POINT org_{};
  std::vector<uint32_t> raw_;
  std::vector<bool> paints_;
};

// Calls f(y, x0, x1) for every row span of `area` (target coordinates) inside `clip`.
template <class F>
void forEachSpan(const RegionData& clip, const RECT& area, F&& f) {
  for (const RECT& r : clip.rects) {
    if (r.top >= area.bottom) break;
    const LONG l = std::max(r.left, area.left), rr = std::min(r.right, area.right);
    if (l >= rr) continue;
    const LONG t = std::max(r.top, area.top), b = std::min(r.bottom, area.bottom);
    for (LONG y = t; y < b; ++y) f(y, l, rr);
  }
}

// Paints the region (target coordinates, already clipped) with a brush and a ternary ROP.
void paintRegion(const DeviceContext& dc, Bitmap& target, const RegionData& area, const Brush* brush, DWORD rop);
// Paints the region with a brush through the DC's binary ROP (shape interiors).
void paintRegionRop2(const DeviceContext& dc, Bitmap& target, const RegionData& area, const Brush* brush);
// Paints the region's pixels with one raw value through a binary ROP.
void paintRawRop2(Bitmap& target, const RegionData& area, uint32_t raw, int rop2);

// The DC's current brush (DC_BRUSH resolved) as a temporary brush object when needed.
std::shared_ptr<Brush> currentBrush(const DeviceContext& dc);

// Puts the stock pen, brush, font and palette into a new DC's state.
void selectDefaults(DcState& s);

// The 1×1 monochrome bitmap every memory DC starts with (also what zero-sized bitmaps are).
HBITMAP defaultBitmapHandle();
// A bitmap made for a DC: monochrome for a memory DC holding a monochrome bitmap, else 32 bits.
std::shared_ptr<Bitmap> compatibleBitmap(const DeviceContext* dc, LONG cx, LONG cy);

// DeleteObject, DeleteDC and ReleaseDC ended the handle: the listener hears of it.
void tellHandleGone(HANDLE h);

// A top-level window (or the one a child is in) was painted: when a display is present it
// shows there with what it painted.
void presentWindow(HWND hwnd);

// BeginPaint hides the calling thread's caret when it is in the window; EndPaint shows it again.
void hideCaretForPaint(HWND hwnd);
void showCaretAfterPaint(HWND hwnd);

}  // namespace pf::gdi
