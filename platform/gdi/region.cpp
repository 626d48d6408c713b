// The region functions over the region arithmetic the window library carries, and window
// regions.
#include "internal.h"

using namespace pf::gdi;

namespace {

// Each region handle made here comes from this function: the data moves into a shared Region
// object and insertObject gives the handle for it.
HRGN newRegion(RegionData data) {
  auto r = std::make_shared<Region>();
  r->data = std::move(data);
  return static_cast<HRGN>(insertObject(r));
}

}  // namespace

extern "C" {

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) { return newRegion(RegionData::fromRect(RECT{x1, y1, x2, y2})); }

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) return pf::gdi::failWith<HRGN>(ERROR_INVALID_PARAMETER, nullptr);
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  return newRegion(roundRectRegion(RECT{x1, y1, x2, y2}, w, h));
}

HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) { return newRegion(ellipseRegion(RECT{x1, y1, x2, y2})); }

HRGN WINAPI CreateEllipticRgnIndirect(const RECT* lprect) {
  if (!lprect) return pf::gdi::failWith<HRGN>(ERROR_INVALID_PARAMETER, nullptr);
  return CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  // A count of zero is accepted as long as the pointer is not null; only negative counts and
  // unknown fill modes are refused.
  if (!pptl || cPoint < 0 || (iMode != ALTERNATE && iMode != WINDING))
    return pf::gdi::failWith<HRGN>(ERROR_INVALID_PARAMETER, nullptr);
  return newRegion(polygonRegion(pptl, cPoint, iMode));
}

// Replaces the contents behind the handle, which itself stays valid and unchanged.
BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  auto r = regionOf(hrgn);
  if (!r) return FALSE;
  r->data = RegionData::fromRect(RECT{left, top, right, bottom});
  return TRUE;
}

// The destination must be an existing region, since its data is replaced and no new handle is
// made. The return value is the complexity of the result, or ERROR.
int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  auto dst = regionOf(hrgnDst);
  auto a = regionOf(hrgnSrc1);
  if (!dst || !a) return ERROR;
  if (iMode < RGN_AND || iMode > RGN_COPY) return pf::gdi::failWith<int>(ERROR_INVALID_PARAMETER, ERROR);
  // A copy needs only the first source, so the second handle is not looked up and may be null.
  if (iMode == RGN_COPY) {
    dst->data = a->data;
    return dst->data.complexity();
  }
  auto b = regionOf(hrgnSrc2);
  if (!b) return ERROR;
  // The destination is assigned only after combine has returned, so the same handle may serve as
  // destination and source.
  dst->data = combine(a->data, b->data, iMode);
  return dst->data.complexity();
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  auto r = regionOf(hrgn);
  if (!r) return ERROR;
  r->data.offset(x, y);
  return r->data.complexity();
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  auto r = regionOf(hrgn);
  return r && r->data.contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
  auto r = regionOf(hrgn);
  if (!r || !lprect) return FALSE;
  // The corners may come in either order: (10, 10, 2, 2) is tested as (2, 2, 10, 10).
  RECT q{std::min(lprect->left, lprect->right), std::min(lprect->top, lprect->bottom),
         std::max(lprect->left, lprect->right), std::max(lprect->top, lprect->bottom)};
  return r->data.intersects(q) ? TRUE : FALSE;
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto r = regionOf(hrgn);
  if (!r) return ERROR;
  if (!lprc) return pf::gdi::failWith<int>(ERROR_INVALID_PARAMETER, ERROR);
  *lprc = r->data.bounds();
  return r->data.complexity();
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  auto a = regionOf(hrgn1);
  auto b = regionOf(hrgn2);
  // ERROR is 0, so to the caller a bad handle reads the same as FALSE.
  if (!a || !b) return ERROR;
  return a->data == b->data ? TRUE : FALSE;
}

// The window takes the region over: the handle is the system's from now on.
int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  if (!IsWindow(hWnd)) return pf::gdi::failWith<int>(ERROR_INVALID_WINDOW_HANDLE, 0);
  // Stays empty for a null hRgn, which takes the window's region away.
  std::shared_ptr<const RegionData> data;
  if (hRgn) {
    auto r = regionOf(hRgn);
    if (!r) return 0;
    // The window gets its own copy of the data, so it does not depend on the handle deleted below.
    data = std::make_shared<const RegionData>(r->data);
  }
  if (!pf::setWindowRegion(hWnd, data)) return pf::gdi::failWith<int>(ERROR_ACCESS_DENIED, 0);
  // Deleted only once the window has accepted the region. On each failure above, the handle still
  // belongs to the caller.
  if (hRgn) DeleteObject(hRgn);
  // The frame changes with the region: a shown window repaints it at once when asked to.
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | (bRedraw ? 0 : SWP_NOREDRAW));
  if (bRedraw) RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  return 1;
}

// Copies the window's region into the caller's existing one, so later changes to that handle do
// not reach the window. A window without a region gives ERROR and leaves the caller's region as it
// was.
int WINAPI GetWindowRgn(HWND hWnd, HRGN hRgn) {
  auto dst = regionOf(hRgn);
  if (!dst) return ERROR;
  auto data = pf::windowRegion(hWnd);
  if (!data) return ERROR;
  dst->data = *data;
  return dst->data.complexity();
}

}  // extern "C"
