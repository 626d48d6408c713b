// The graphics library's object model, shared by the parts of the platform layer that draw:
// GDI objects behind handles, device contexts and the surfaces they draw into, regions, and
// the pixel codecs of every bitmap format. System code never includes this; it calls GDI.
//
// Pixels: a colour inside the layer is a 32-bit value in memory order of a 32-bit DIB, that is
// blue | green << 8 | red << 16 | alpha << 24 ("BGRA"). A raw value is what a pixel of a given
// bitmap holds: the BGRA value for 32 bits, blue | green << 8 | red << 16 for 24 bits, the
// 5-5-5 (or 5-6-5) word for 16 bits, the colour index for 1, 4 and 8 bits. Raster operations
// work on raw values, as Windows does, so a call that is not alpha-aware writes 0 into the
// alpha byte of a 32-bit pixel, except where it copies a 32-bit source (SRCCOPY copies alpha).
#pragma once

#include "win/gdi.h"
#include "pf/kernel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pf::gdi {

inline uint32_t bgraOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF colorrefOf(uint32_t bgra) { return ((bgra >> 16) & 0xFF) | (bgra & 0xFF00) | ((bgra & 0xFF) << 16); }
// PALETTEINDEX/PALETTERGB forms are taken as their plain RGB.
inline COLORREF plainColor(COLORREF c) { return c & 0x00FFFFFF; }

// A set of pixels as non-overlapping rectangles in canonical bands: bands top to bottom, each a
// row of rectangles of the same top and bottom sorted by left and not touching, and no two
// adjacent bands with the same spans. Equal sets therefore have equal rectangle lists.
struct RegionData {
  std::vector<RECT> rects;

  static RegionData fromRect(const RECT& r);
  bool empty() const { return rects.empty(); }
  RECT bounds() const;
  bool contains(LONG x, LONG y) const {
    for (const RECT& r : rects) {
      if (r.top > y) break;
      if (y < r.bottom && x >= r.left && x < r.right) return true;
    }
    return false;
  }
  bool intersects(const RECT& r) const;
  void offset(LONG dx, LONG dy);
  int complexity() const { return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }
  bool operator==(const RegionData& o) const;
};

// RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF (a without b), RGN_COPY (a).
RegionData combine(const RegionData& a, const RegionData& b, int mode);
RegionData intersect(const RegionData& a, const RECT& r);
// Canonical form of spans given row by row (each row's spans sorted and disjoint).
RegionData fromRowSpans(const std::vector<RECT>& rowSpans);
RegionData ellipseRegion(const RECT& box);
RegionData roundRectRegion(const RECT& box, int ellipseWidth, int ellipseHeight);
RegionData polygonRegion(const POINT* points, int count, int fillMode);

// Fills a rectangle in logical units with a solid colour, inside the DC's clipping.
void fillSolidRect(HDC hdc, const RECT& rect, COLORREF color);
// What keeps something per GDI handle (MFC's wrappers) hears when DeleteObject, DeleteDC or
// ReleaseDC ends one.
using HandleGoneListener = void (*)(HANDLE h);
void setHandleGoneListener(HandleGoneListener listener);

class GdiObject : public KernelObject {
 public:
  explicit GdiObject(DWORD objectType) : type(objectType) {}
  const DWORD type;    // OBJ_*
  bool stock = false;  // DeleteObject leaves it alone
};

class Bitmap : public GdiObject {
 public:
  Bitmap() : GdiObject(OBJ_BITMAP) {}
  // A zero-filled bitmap owning its pixels; null when the size is not positive or too large.
  // Rows are DWORD-aligned for DIB sections, WORD-aligned otherwise, as GetObject reports.
  static std::shared_ptr<Bitmap> create(LONG width, LONG height, WORD bpp, bool topDown, bool dibSection);
  // A view of pixels the caller owns (DIB data handed to StretchDIBits), valid for one call.
  static std::shared_ptr<Bitmap> view(const BITMAPINFO* info, const void* bits);

  LONG width = 0;
  LONG height = 0;
  WORD bpp = 32;
  LONG stride = 0;  // bytes per row
  bool topDown = true;
  bool dibSection = false;
  bool rgb565 = false;           // 16-bit BI_BITFIELDS with 5-6-5 masks
  std::vector<RGBQUAD> colors;   // 1, 4 and 8 bits; a monochrome device bitmap has black, white
  BYTE* bits = nullptr;          // first row in memory
  BITMAPINFOHEADER header{};     // DIB sections: as created
  HDC selectedInto = nullptr;

  bool monochromeDevice() const { return bpp == 1 && !dibSection; }
  BYTE* row(LONG y) const { return bits + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride; }
  RECT bounds() const { return RECT{0, 0, width, height}; }
  size_t byteSize() const { return static_cast<size_t>(stride) * static_cast<size_t>(height); }

  // Pixel codecs (x and y inside the bitmap).
  uint32_t rawAt(LONG x, LONG y) const;
  void setRaw(LONG x, LONG y, uint32_t raw);
  uint32_t colorOfRaw(uint32_t raw) const;  // BGRA; alpha is kept for 32 bits, else 0
  uint32_t rawOfColor(uint32_t bgra) const; // nearest entry for colour tables
  void readRaw(LONG x, LONG y, LONG count, uint32_t* out) const;
  void writeRaw(LONG x, LONG y, LONG count, const uint32_t* in);
  void readColors(LONG x, LONG y, LONG count, uint32_t* out) const;
  bool sameFormat(const Bitmap& o) const;

 private:
  std::unique_ptr<BYTE[]> memory_;
};

class Pen : public GdiObject {
 public:
  Pen() : GdiObject(OBJ_PEN) {}
  LOGPEN log{};
  bool dcPen = false;  // DC_PEN: the DC's pen colour
};

class Brush : public GdiObject {
 public:
  Brush() : GdiObject(OBJ_BRUSH) {}
  LOGBRUSH log{};
  std::shared_ptr<Bitmap> pattern;  // BS_PATTERN: a copy of the bitmap at creation
  bool dcBrush = false;             // DC_BRUSH: the DC's brush colour
};

class Font : public GdiObject {
 public:
  Font() : GdiObject(OBJ_FONT) {}
  LOGFONTA log{};
};

class Palette : public GdiObject {
 public:
  Palette() : GdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

class Region : public GdiObject {
 public:
  Region() : GdiObject(OBJ_REGION) {}
  RegionData data;
};

// What SaveDC keeps and RestoreDC brings back.
struct DcState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Bitmap> bitmap;  // memory DCs
  std::shared_ptr<Palette> palette;
  HGDIOBJ penHandle = nullptr;
  HGDIOBJ brushHandle = nullptr;
  HGDIOBJ fontHandle = nullptr;
  HGDIOBJ bitmapHandle = nullptr;
  HGDIOBJ paletteHandle = nullptr;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  int charExtra = 0;  // SetTextCharacterExtra
  POINT brushOrg{};
  POINT viewportOrg{};
  POINT windowOrg{};
  POINT position{};
  std::optional<RegionData> clip;  // the caller's clip region, in device coordinates
};

class DeviceContext : public GdiObject {
 public:
  enum class Kind { Memory, Window, Screen };
  explicit DeviceContext(Kind k) : GdiObject(k == Kind::Memory ? OBJ_MEMDC : OBJ_DC), kind(k) {}

  const Kind kind;
  HWND hwnd = nullptr;        // window DCs
  bool wholeWindow = false;   // GetWindowDC: device (0, 0) is the window's corner, else the client's
  std::shared_ptr<Bitmap> surface;  // window and screen DCs: what they draw into
  POINT origin{};             // device (0, 0) on the target bitmap
  std::optional<RegionData> visible;  // window DCs: the pixels of the target they may reach
  DcState state;
  std::vector<DcState> saved;

  // The bitmap drawn into: the selected bitmap of a memory DC, the surface otherwise.
  const std::shared_ptr<Bitmap>& target() const { return kind == Kind::Memory ? state.bitmap : surface; }
  POINT toDevice(LONG x, LONG y) const {
    return POINT{x - state.windowOrg.x + state.viewportOrg.x, y - state.windowOrg.y + state.viewportOrg.y};
  }
  POINT toTarget(LONG x, LONG y) const {
    POINT d = toDevice(x, y);
    return POINT{d.x + origin.x, d.y + origin.y};
  }
  RECT toTarget(const RECT& r) const;  // logical rectangle on the target
  // Where drawing may land, in target coordinates: the target, the visible part, the clip region.
  RegionData clipOnTarget() const;
  COLORREF penColor() const;
};

// Handle lookups; each sets ERROR_INVALID_HANDLE and returns null for a handle of another kind.
std::shared_ptr<DeviceContext> dcOf(HDC hdc);
std::shared_ptr<Bitmap> bitmapOf(HGDIOBJ h);
std::shared_ptr<Pen> penOf(HGDIOBJ h);
std::shared_ptr<Brush> brushOf(HGDIOBJ h);  // also (HBRUSH)(COLOR_xxx + 1)
std::shared_ptr<Font> fontOf(HGDIOBJ h);
std::shared_ptr<Region> regionOf(HGDIOBJ h);
HGDIOBJ insertObject(std::shared_ptr<GdiObject> object);

// The backing surface of a top-level window: 32-bit BGRA, top-down, the size of the window,
// its pixels kept at the top left when the window changes size. Child windows draw into their
// top-level window's surface. Null for a window that is not there.
std::shared_ptr<Bitmap> windowSurface(HWND topLevel);

// Whether top-level windows show on a display (one is named in the environment).
bool displayPresent();

// Saves what a window shows (its part of its top-level window's surface, children included)
// as a PNG file at a path in the system's form. False with the last error set when the window
// is not there or the file cannot be written.
bool saveWindowPng(HWND hwnd, const char* path);

// A cursor's hot spot, from the top-left corner of its picture: the one its resource gives,
// (0, 0) for the system's cursors and for handles that are no cursor.
POINT cursorHotSpot(HCURSOR cursor);
// The IDC_ number of one of the system's cursors; 0 for any other handle.
WORD systemCursorNumber(HCURSOR cursor);

}  // namespace pf::gdi
