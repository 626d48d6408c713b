// Device contexts: memory, window, client and screen DCs and the surfaces they draw into,
// SaveDC/RestoreDC, the DC's state, coordinates, clipping and painting.
#include "internal.h"

#include <algorithm>
#include <mutex>

namespace pf::gdi {
namespace {

// Hands out device contexts and keeps the state that drawing reads from them. A window DC draws
// into the one surface of its top-level window: `origin` says where the window's own zero point
// lies on it, and `visible` which of its pixels may be reached. Logical points become device
// points through the viewport and window origins, and device points become surface points through
// `origin`. The application's clip is kept in device coordinates and `visible` in surface
// coordinates, so clipOnTarget brings them together. SaveDC and RestoreDC copy only `state`;
// surface, origin and visible area stay with the DC.
constexpr int kLogPixels = 96;

std::shared_ptr<Bitmap> screenSurface() {
  static std::mutex mutex;
  static std::shared_ptr<Bitmap> surface;
  std::lock_guard<std::mutex> lock(mutex);
  // Made on first use and then shared by the screen DCs, with the screen size of that moment. A
  // failed attempt leaves the pointer null, so the next call tries again.
  if (!surface) surface = Bitmap::create(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 32, true, true);
  return surface;
}

RECT offsetRect(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The pixels of the top-level surface a DC of `hwnd` may reach: its own rectangle inside every
// parent's client area, less visible children (WS_CLIPCHILDREN) and siblings above it
// (WS_CLIPSIBLINGS).
RegionData visibleArea(HWND hwnd, HWND top, const RECT& topRect, bool whole) {
  RECT own{};
  if (whole) {
    GetWindowRect(hwnd, &own);
  } else {
    GetClientRect(hwnd, &own);
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    own = offsetRect(own, o.x, o.y);
  }
  // From here on rectangles are relative to the top-level window's corner, as its surface is. With
  // that window at (100, 50), a screen rectangle starting at (110, 80) starts at (10, 30).
  RegionData area = RegionData::fromRect(offsetRect(own, -topRect.left, -topRect.top));
  // Climbs from the window to its top-level parent. Siblings are looked at on each level, so a
  // window lying above a parent also covers the children of that parent, provided the parent has
  // WS_CLIPSIBLINGS.
  for (HWND child = hwnd; child != top;) {
    HWND parent = GetParent(child);
    if (!parent) break;
    RECT pc{};
    GetClientRect(parent, &pc);
    POINT o{0, 0};
    ClientToScreen(parent, &o);
    area = intersect(area, offsetRect(pc, o.x - topRect.left, o.y - topRect.top));
    if (GetWindowLong(child, GWL_STYLE) & WS_CLIPSIBLINGS) {
      for (HWND above = GetWindow(child, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        RECT r{};
        if (IsWindowVisible(above) && GetWindowRect(above, &r))
          area = combine(area, RegionData::fromRect(offsetRect(r, -topRect.left, -topRect.top)), RGN_DIFF);
      }
    }
    child = parent;
  }
  if (!whole && (GetWindowLong(hwnd, GWL_STYLE) & WS_CLIPCHILDREN)) {
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT r{};
      if (IsWindowVisible(c) && GetWindowRect(c, &r))
        area = combine(area, RegionData::fromRect(offsetRect(r, -topRect.left, -topRect.top)), RGN_DIFF);
    }
  }
  return area;
}

// The defaults go in before the handle exists, so a DC cannot be looked up without them.
HDC insertDC(std::shared_ptr<DeviceContext> dc) {
  selectDefaults(dc->state);
  return static_cast<HDC>(insertObject(std::move(dc)));
}

HDC screenDC() {
  auto dc = std::make_shared<DeviceContext>(DeviceContext::Kind::Screen);
  dc->surface = screenSurface();
  if (!dc->surface) return failWith<HDC>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  return insertDC(dc);
}

// A null or desktop window gives a DC on the shared screen surface, which has no visible area of
// its own. For other windows the area is worked out once, here; a DC held while windows move keeps
// the old one.
HDC windowDC(HWND hwnd, bool whole) {
  if (!hwnd || hwnd == GetDesktopWindow()) return screenDC();
  if (!IsWindow(hwnd)) return failWith<HDC>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top) top = hwnd;
  RECT topRect{};
  GetWindowRect(top, &topRect);
  auto dc = std::make_shared<DeviceContext>(DeviceContext::Kind::Window);
  dc->hwnd = hwnd;
  dc->wholeWindow = whole;
  dc->surface = windowSurface(top);
  if (!dc->surface) return failWith<HDC>(ERROR_ACCESS_DENIED, nullptr);
  POINT o{0, 0};
  if (whole) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    o = POINT{r.left, r.top};
  } else {
    ClientToScreen(hwnd, &o);
  }
  // With the top-level window at (100, 50) and the client area starting at (108, 80) on the
  // screen, the origin is (8, 30).
  dc->origin = POINT{o.x - topRect.left, o.y - topRect.top};
  dc->visible = visibleArea(hwnd, top, topRect, whole);
  // The window LockWindowUpdate holds, and its children, reach no pixel until unlocked.
  if (HWND locked = pf::lockedWindow(); locked && (locked == hwnd || IsChild(locked, hwnd))) dc->visible = RegionData{};
  return insertDC(dc);
}

// The DC's reach in device coordinates, what a missing clip region stands for.
RegionData deviceArea(const DeviceContext& dc) {
  if (!dc.target()) return RegionData{};
  RegionData all = dc.visible ? *dc.visible : RegionData::fromRect(dc.target()->bounds());
  // The surface position of the DC's zero point is subtracted, the reverse of the shift in
  // clipOnTarget, so the result can be combined with state.clip.
  all.offset(-dc.origin.x, -dc.origin.y);
  return all;
}

// The effective clip in logical coordinates.
RegionData logicalClip(const DeviceContext& dc) {
  RegionData r = dc.clipOnTarget();
  // Where logical (0, 0) lands on the surface is the whole difference between the two systems,
  // since one unit is one pixel; taking it off gives logical coordinates.
  POINT o = dc.toTarget(0, 0);
  r.offset(-o.x, -o.y);
  return r;
}

int clipComplexity(const DeviceContext& dc) { return dc.clipOnTarget().complexity(); }

// Clears the mark that says which DC holds the bitmap. Stock bitmaps carry no such mark, because
// more than one DC can have them selected.
void releaseSelection(DeviceContext& dc) {
  if (dc.state.bitmap && !dc.state.bitmap->stock) dc.state.bitmap->selectedInto = nullptr;
}

// Sorts the corners, so a rectangle given from right to left still has left at or before right.
RECT logicalToDeviceRect(const DeviceContext& dc, int l, int t, int r, int b) {
  POINT a = dc.toDevice(l, t), c = dc.toDevice(r, b);
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Writes the previous point to `old`, if given, before changing the field. Callers test `dc`
// first, because they form the reference to the field from it.
bool setPoint(std::shared_ptr<DeviceContext> dc, POINT& field, POINT value, LPPOINT old) {
  if (!dc) return false;
  if (old) *old = field;
  field = value;
  return true;
}

}  // namespace

RECT DeviceContext::toTarget(const RECT& r) const {
  POINT a = toTarget(r.left, r.top), b = toTarget(r.right, r.bottom);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RegionData DeviceContext::clipOnTarget() const {
  const auto& t = target();
  if (!t) return RegionData{};
  // The visible area is cut to the surface as well, so no clip reaches beyond its pixels. The
  // result is empty when there is no target.
  RegionData r = visible ? intersect(*visible, t->bounds()) : RegionData::fromRect(t->bounds());
  if (state.clip) {
    RegionData c = *state.clip;
    c.offset(origin.x, origin.y);
    r = combine(r, c, RGN_AND);
  }
  return r;
}

// A DC pen takes its colour from the DC rather than from the pen, so SetDCPenColor acts on it
// without a new selection. With no pen the colour is black.
COLORREF DeviceContext::penColor() const {
  if (!state.pen) return 0;
  return state.pen->dcPen ? state.dcPenColor : state.pen->log.lopnColor;
}

// Reuses the surface while the window keeps its size. Otherwise a new one takes over the common
// top-left part: going from 300x200 to 200x250 copies 200 rows of 800 bytes. An empty window still
// gets one pixel by one. Null means the window is gone or no surface could be made or stored.
std::shared_ptr<Bitmap> windowSurface(HWND top) {
  RECT r{};
  if (!GetWindowRect(top, &r)) return nullptr;
  const LONG w = std::max<LONG>(1, r.right - r.left), h = std::max<LONG>(1, r.bottom - r.top);
  auto current = windowBackingSurface(top);
  if (current && current->width == w && current->height == h) return current;
  auto next = Bitmap::create(w, h, 32, true, true);
  if (!next) return nullptr;
  if (current) {
    const LONG rows = std::min(h, current->height);
    const size_t bytes = static_cast<size_t>(std::min(w, current->width)) * 4;
    for (LONG y = 0; y < rows; ++y) std::memcpy(next->row(y), current->row(y), bytes);
  }
  if (!setWindowBackingSurface(top, next)) return nullptr;
  return next;
}

}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

// A given DC is only checked for being valid; nothing is taken over from it. The new DC starts
// with the default bitmap until another is selected.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
  if (hdc && !dcOf(hdc)) return nullptr;
  auto dc = std::make_shared<DeviceContext>(DeviceContext::Kind::Memory);
  dc->state.bitmapHandle = defaultBitmapHandle();
  dc->state.bitmap = bitmapOf(dc->state.bitmapHandle);
  return insertDC(dc);
}

HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR, const void*) {
  // The device name counts only when the driver name is null. Letter case does not matter, and
  // names other than the two below are refused.
  const char* name = pwszDriver ? pwszDriver : pwszDevice;
  if (!name || (lstrcmpiA(name, "DISPLAY") != 0 && lstrcmpiA(name, "\\\\.\\DISPLAY1") != 0))
    return failWith<HDC>(ERROR_INVALID_PARAMETER, nullptr);
  return screenDC();
}

BOOL WINAPI DeleteDC(HDC hdc) {
  auto dc = dcOf(hdc);
  if (!dc) return FALSE;
  // The bitmap is released before the handle closes, otherwise it would stay marked as selected
  // into a DC that no longer exists.
  releaseSelection(*dc);
  pf::closeHandle(hdc);
  tellHandleGone(hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hWnd) { return windowDC(hWnd, false); }
HDC WINAPI GetWindowDC(HWND hWnd) { return windowDC(hWnd, true); }

HDC WINAPI GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags) {
  HDC hdc = windowDC(hWnd, (flags & DCX_WINDOW) != 0);
  if (!hdc || !hrgnClip || !(flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) return hdc;
  auto dc = dcOf(hdc);
  auto rgn = regionOf(hrgnClip);
  // A DC without a visible area, such as one for the screen, or a handle that is no region leaves
  // the DC as it is; the call still succeeds.
  if (!rgn || !dc->visible) return hdc;
  // The region comes in screen coordinates.
  RECT topRect{};
  GetWindowRect(GetAncestor(hWnd, GA_ROOT), &topRect);
  RegionData r = rgn->data;
  r.offset(-topRect.left, -topRect.top);
  // Intersecting wins when both flags are set. The result goes into `visible`, not into the clip,
  // so SelectClipRgn cannot undo it.
  dc->visible = combine(*dc->visible, r, (flags & DCX_INTERSECTRGN) ? RGN_AND : RGN_DIFF);
  return hdc;
}

// The window is not looked at. Memory DCs are refused with 0 and have to go through DeleteDC.
int WINAPI ReleaseDC(HWND, HDC hDC) {
  auto dc = pf::lookupHandleAs<DeviceContext>(hDC);
  if (!dc || dc->kind == DeviceContext::Kind::Memory) return 0;
  pf::closeHandle(hDC);
  tellHandleGone(hDC);
  return 1;
}

HWND WINAPI WindowFromDC(HDC hDC) {
  auto dc = pf::lookupHandleAs<DeviceContext>(hDC);
  return dc ? dc->hwnd : nullptr;
}

// The result is the level just saved, counted from 1, which RestoreDC accepts; 0 therefore means
// failure.
int WINAPI SaveDC(HDC hdc) {
  auto dc = dcOf(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  auto dc = dcOf(hdc);
  if (!dc) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  // Negative numbers count back from the newest: with three states saved, -1 is level 3 and -3 is
  // level 1. Restoring level 2 takes the entry at index 1 and keeps only level 1, so levels 2 and
  // 3 are both gone.
  const int level = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
  if (nSavedDC == 0 || level < 1 || level > depth) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  // The current bitmap must be let go while `state` still names it. After the copy, the restored
  // bitmap is marked as held by this DC again.
  releaseSelection(*dc);
  dc->state = dc->saved[static_cast<size_t>(level - 1)];
  dc->saved.resize(static_cast<size_t>(level - 1));
  if (dc->state.bitmap && !dc->state.bitmap->stock) dc->state.bitmap->selectedInto = hdc;
  return TRUE;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  if (!dcOf(hdc)) return 0;
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres from pixels at 25.4 to the inch, scaled by ten to stay in whole numbers: 1920 *
    // 254 / 960 is 508. Fractions are cut off.
    case HORZSIZE: return width * 254 / (kLogPixels * 10);
    case VERTSIZE: return height * 254 / (kLogPixels * 10);
    case HORZRES:
    case DESKTOPHORZRES:
    case PHYSICALWIDTH: return width;
    case VERTRES:
    case DESKTOPVERTRES:
    case PHYSICALHEIGHT: return height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return kLogPixels;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
  }
}

BOOL WINAPI GdiFlush() { return TRUE; }

int WINAPI SetBkMode(HDC hdc, int mode) {
  auto dc = dcOf(hdc);
  if (!dc) return 0;
  if (mode != TRANSPARENT && mode != OPAQUE) return failWith(ERROR_INVALID_PARAMETER, 0);
  // Returns the mode it replaces. A refused mode changes nothing, and 0 is neither of the two
  // valid modes, so it can stand for failure.
  return std::exchange(dc->state.bkMode, mode);
}

int WINAPI GetBkMode(HDC hdc) {
  auto dc = dcOf(hdc);
  return dc ? dc->state.bkMode : 0;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  auto dc = dcOf(hdc);
  return dc ? std::exchange(dc->state.bkColor, color) : CLR_INVALID;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
  auto dc = dcOf(hdc);
  return dc ? dc->state.bkColor : CLR_INVALID;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  auto dc = dcOf(hdc);
  return dc ? std::exchange(dc->state.textColor, color) : CLR_INVALID;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
  auto dc = dcOf(hdc);
  return dc ? dc->state.textColor : CLR_INVALID;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
  auto dc = dcOf(hdc);
  // Failure is GDI_ERROR and not 0, because 0 is a valid alignment: left and top.
  return dc ? std::exchange(dc->state.textAlign, align) : GDI_ERROR;
}

UINT WINAPI GetTextAlign(HDC hdc) {
  auto dc = dcOf(hdc);
  return dc ? dc->state.textAlign : GDI_ERROR;
}

int WINAPI SetROP2(HDC hdc, int rop2) {
  auto dc = dcOf(hdc);
  if (!dc) return 0;
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return failWith(ERROR_INVALID_PARAMETER, 0);
  return std::exchange(dc->state.rop2, rop2);
}

int WINAPI GetROP2(HDC hdc) {
  auto dc = dcOf(hdc);
  return dc ? dc->state.rop2 : 0;
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  auto dc = dcOf(hdc);
  if (!dc) return 0;
  if (mode < BLACKONWHITE || mode > HALFTONE) return failWith(ERROR_INVALID_PARAMETER, 0);
  return std::exchange(dc->state.stretchMode, mode);
}

int WINAPI GetStretchBltMode(HDC hdc) {
  auto dc = dcOf(hdc);
  return dc ? dc->state.stretchMode : 0;
}

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  auto dc = dcOf(hdc);
  if (!dc) return 0;
  if (mode != ALTERNATE && mode != WINDING) return failWith(ERROR_INVALID_PARAMETER, 0);
  return std::exchange(dc->state.polyFillMode, mode);
}

int WINAPI GetPolyFillMode(HDC hdc) {
  auto dc = dcOf(hdc);
  return dc ? dc->state.polyFillMode : 0;
}

COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
  auto dc = dcOf(hdc);
  return dc ? std::exchange(dc->state.dcBrushColor, color) : CLR_INVALID;
}

COLORREF WINAPI GetDCBrushColor(HDC hdc) {
  auto dc = dcOf(hdc);
  return dc ? dc->state.dcBrushColor : CLR_INVALID;
}

COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
  auto dc = dcOf(hdc);
  return dc ? std::exchange(dc->state.dcPenColor, color) : CLR_INVALID;
}

COLORREF WINAPI GetDCPenColor(HDC hdc) {
  auto dc = dcOf(hdc);
  return dc ? dc->state.dcPenColor : CLR_INVALID;
}

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = dcOf(hdc);
  return dc && setPoint(dc, dc->state.brushOrg, POINT{x, y}, lppt);
}

BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
  auto dc = dcOf(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->state.brushOrg;
  return TRUE;
}

// Only the text mapping mode: one logical unit is one pixel.
int WINAPI SetMapMode(HDC hdc, int iMode) {
  if (!dcOf(hdc)) return 0;
  if (iMode != MM_TEXT) return failWith(ERROR_INVALID_PARAMETER, 0);
  return MM_TEXT;
}

int WINAPI GetMapMode(HDC hdc) { return dcOf(hdc) ? MM_TEXT : 0; }

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = dcOf(hdc);
  return dc && setPoint(dc, dc->state.viewportOrg, POINT{x, y}, lppt);
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
  auto dc = dcOf(hdc);
  if (!dc || !lppoint) return FALSE;
  *lppoint = dc->state.viewportOrg;
  return TRUE;
}

BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = dcOf(hdc);
  if (!dc) return FALSE;
  POINT p = dc->state.viewportOrg;
  // `lppt` gets the origin from before the move: (10, 5) moved by (3, -2) becomes (13, 3) and
  // reports (10, 5).
  return setPoint(dc, dc->state.viewportOrg, POINT{p.x + x, p.y + y}, lppt);
}

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = dcOf(hdc);
  return dc && setPoint(dc, dc->state.windowOrg, POINT{x, y}, lppt);
}

BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
  auto dc = dcOf(hdc);
  if (!dc || !lppoint) return FALSE;
  *lppoint = dc->state.windowOrg;
  return TRUE;
}

BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = dcOf(hdc);
  if (!dc) return FALSE;
  POINT p = dc->state.windowOrg;
  return setPoint(dc, dc->state.windowOrg, POINT{p.x + x, p.y + y}, lppt);
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  auto dc = dcOf(hdc);
  if (!dc || (!lppt && c > 0)) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = dc->toDevice(lppt[i].x, lppt[i].y);
  return TRUE;
}

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  auto dc = dcOf(hdc);
  if (!dc || (!lppt && c > 0)) return FALSE;
  // Undoes toDevice by taking off the point where logical zero lands. If that is (10, 20), device
  // (25, 50) becomes (15, 30). This holds only while the mapping is a plain shift.
  const POINT zero = dc->toDevice(0, 0);
  for (int i = 0; i < c; ++i) lppt[i] = POINT{lppt[i].x - zero.x, lppt[i].y - zero.y};
  return TRUE;
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

// The region is in device coordinates and the DC keeps its own copy of the data, so the caller
// still owns the handle. A null region is accepted only with RGN_COPY, where it removes the clip.
int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  auto dc = dcOf(hdc);
  if (!dc) return ERROR;
  if (mode < RGN_AND || mode > RGN_COPY) return failWith(ERROR_INVALID_PARAMETER, ERROR);
  if (!hrgn) {
    if (mode != RGN_COPY) return failWith(ERROR_INVALID_PARAMETER, ERROR);
    dc->state.clip.reset();
    return clipComplexity(*dc);
  }
  auto rgn = regionOf(hrgn);
  if (!rgn) return ERROR;
  if (mode == RGN_COPY) {
    dc->state.clip = rgn->data;
  } else {
    // Having no clip means everything the DC can reach, so that area stands in for it; RGN_DIFF
    // then cuts a hole in it.
    const RegionData current = dc->state.clip ? *dc->state.clip : deviceArea(*dc);
    dc->state.clip = combine(current, rgn->data, mode);
  }
  return clipComplexity(*dc);
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = dcOf(hdc);
  if (!dc) return ERROR;
  const RECT r = logicalToDeviceRect(*dc, left, top, right, bottom);
  dc->state.clip = dc->state.clip ? intersect(*dc->state.clip, r) : intersect(deviceArea(*dc), r);
  return clipComplexity(*dc);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = dcOf(hdc);
  if (!dc) return ERROR;
  const RECT r = logicalToDeviceRect(*dc, left, top, right, bottom);
  const RegionData current = dc->state.clip ? *dc->state.clip : deviceArea(*dc);
  dc->state.clip = combine(current, RegionData::fromRect(r), RGN_DIFF);
  return clipComplexity(*dc);
}

int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
  auto dc = dcOf(hdc);
  if (!dc) return ERROR;
  if (dc->state.clip) dc->state.clip->offset(x, y);
  return clipComplexity(*dc);
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
  auto dc = dcOf(hdc);
  if (!dc) return ERROR;
  if (!lprect) return failWith(ERROR_INVALID_PARAMETER, ERROR);
  // This is the effective clip, visible area included, whereas GetClipRgn reports only the region
  // the application has set.
  const RegionData r = logicalClip(*dc);
  *lprect = r.bounds();
  return r.complexity();
}

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
  auto dc = dcOf(hdc);
  auto rgn = regionOf(hrgn);
  if (!dc || !rgn) return -1;
  // With no clip set the answer is 0 and the caller's region keeps its old contents; -1 stands for
  // a bad handle.
  if (!dc->state.clip) return 0;
  rgn->data = *dc->state.clip;
  return 1;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
  auto dc = dcOf(hdc);
  // A bad DC gives -1, which also counts as true in a plain test, so callers that care should
  // compare with TRUE.
  if (!dc) return -1;
  const POINT p = dc->toTarget(x, y);
  return dc->clipOnTarget().contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect) {
  auto dc = dcOf(hdc);
  if (!dc || !lprect) return FALSE;
  // Any overlap with the effective clip is enough. The conversion sorts the corners first, so
  // their order does not matter.
  return dc->clipOnTarget().intersects(dc->toTarget(*lprect)) ? TRUE : FALSE;
}

}  // extern "C"
