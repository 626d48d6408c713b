// Scrolling a window's client area: its pixels and what it owes a paint for move, the
// uncovered part is reported and, as asked, invalidated; children within move along.
#include <windows.h>

#include <vector>

namespace {

// Scrolling works on rectangles in client coordinates: the scroll and clip areas are cut to the
// client area, and their overlap bounds what may change. Pixels move first, then the pending
// update region, and only then is the uncovered part invalidated; in another order that new region
// would be shifted as well. Children move last.
RECT intersection(const RECT& a, const RECT& b) {
  RECT r{};
  IntersectRect(&r, &a, &b);
  return r;
}

// Destination is already clipped, and the source is found by stepping back by the offset: with dx
// = -10, column 0 is read from column 10. Going through a memory bitmap keeps overlapping source
// and destination from mattering.
void movePixels(HWND hwnd, const RECT& destination, int dx, int dy) {
  const int width = destination.right - destination.left, height = destination.bottom - destination.top;
  if (width <= 0 || height <= 0) return;
  HDC hdc = GetDC(hwnd);
  if (!hdc) return;
  HDC memory = CreateCompatibleDC(hdc);
  HBITMAP copy = CreateCompatibleBitmap(hdc, width, height);
  HGDIOBJ old = SelectObject(memory, copy);
  BitBlt(memory, 0, 0, width, height, hdc, destination.left - dx, destination.top - dy, SRCCOPY);
  BitBlt(hdc, destination.left, destination.top, width, height, memory, 0, 0, SRCCOPY);
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(memory, old);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(hwnd, hdc);
}

void moveChildren(HWND hwnd, const RECT* within, int dx, int dy) {
  std::vector<HWND> children;
  // The children are collected before one is moved, so the walk does not depend on what the moves
  // set off.
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  for (HWND c : children) {
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
    RECT overlap{};
    // A child that merely touches the area moves as a whole; a null area moves them all.
    if (within && !IntersectRect(&overlap, &r, within)) continue;
    SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// What the window still owes a paint for within the scrolled area moves with its pixels.
void moveUpdateRegion(HWND hwnd, const RECT& affected, int dx, int dy) {
  HRGN pending = CreateRectRgn(0, 0, 0, 0);
  HRGN area = CreateRectRgnIndirect(&affected);
  // ERROR and NULLREGION both fail these comparisons, so a failure is treated like nothing
  // pending.
  if (GetUpdateRgn(hwnd, pending, FALSE) > NULLREGION && CombineRgn(pending, pending, area, RGN_AND) > NULLREGION) {
    // The old place is validated before the region is shifted, or it would be painted too. What is
    // shifted out of the area is dropped.
    ValidateRgn(hwnd, pending);
    OffsetRgn(pending, dx, dy);
    CombineRgn(pending, pending, area, RGN_AND);
    InvalidateRgn(hwnd, pending, FALSE);
  }
  DeleteObject(area);
  DeleteObject(pending);
}

}  // namespace

extern "C" {

int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                          LPRECT prcUpdate, UINT flags) {
  RECT client{};
  if (!GetClientRect(hWnd, &client)) return ERROR;
  const RECT scroll = prcScroll ? intersection(*prcScroll, client) : client;
  const RECT clip = prcClip ? intersection(*prcClip, client) : client;
  const RECT affected = intersection(scroll, clip);
  RECT moved = scroll;
  OffsetRect(&moved, dx, dy);
  // In a 100 by 100 client with dy = -10, the destination is rows 0 to 90 and rows 90 to 100 are
  // uncovered. An offset larger than the area leaves the destination empty and uncovers
  // everything.
  const RECT destination = intersection(moved, affected);
  if (IsWindowVisible(hWnd)) movePixels(hWnd, destination, dx, dy);
  moveUpdateRegion(hWnd, affected, dx, dy);

  HRGN uncovered = CreateRectRgnIndirect(&affected);
  HRGN covered = CreateRectRgnIndirect(&destination);
  const int kind = CombineRgn(uncovered, uncovered, covered, RGN_DIFF);
  DeleteObject(covered);
  if (hrgnUpdate) CombineRgn(hrgnUpdate, uncovered, nullptr, RGN_COPY);
  if (prcUpdate) GetRgnBox(uncovered, prcUpdate);
  if (flags & SW_INVALIDATE) InvalidateRgn(hWnd, uncovered, (flags & SW_ERASE) ? TRUE : FALSE);
  DeleteObject(uncovered);
  if (flags & SW_SCROLLCHILDREN) moveChildren(hWnd, prcScroll, dx, dy);
  return kind;
}

BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect) {
  // Children come along only when the whole client area scrolls, that is, without lpRect.
  const UINT flags = SW_INVALIDATE | SW_ERASE | (lpRect ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hWnd, XAmount, YAmount, lpRect, lpClipRect, nullptr, nullptr, flags) != ERROR;
}

}  // extern "C"
