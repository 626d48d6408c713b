// The rectangle helpers, with Windows' rules for empty rectangles.
#include "internal.h"

#include <algorithm>

namespace {

bool emptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

extern "C" {

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
  if (!lprc) return FALSE;
  *lprc = RECT{xLeft, yTop, xRight, yBottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
  if (!lprcDst || !lprcSrc) return FALSE;
  *lprcDst = *lprcSrc;
  return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  *lprc = RECT{lprc->left + dx, lprc->top + dy, lprc->right + dx, lprc->bottom + dy};
  return TRUE;
}

BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
  if (!lprc) return FALSE;
  *lprc = RECT{lprc->left - dx, lprc->top - dy, lprc->right + dx, lprc->bottom + dy};
  return TRUE;
}

// An empty intersection leaves the destination all zero and returns FALSE.
BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
  if (!lprcDst || !a || !b) return FALSE;
  const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom)};
  if (emptyRect(r)) {
    *lprcDst = RECT{};
    return FALSE;
  }
  *lprcDst = r;
  return TRUE;
}

// Empty rectangles take no part; both empty gives an all-zero rectangle and FALSE.
BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
  if (!lprcDst || !a || !b) return FALSE;
  const bool ea = emptyRect(*a), eb = emptyRect(*b);
  if (ea && eb) {
    *lprcDst = RECT{};
    return FALSE;
  }
  if (ea || eb) {
    *lprcDst = ea ? *b : *a;
    return TRUE;
  }
  *lprcDst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                  std::max(a->bottom, b->bottom)};
  return TRUE;
}

// The first rectangle less the second, when what is left is still a rectangle: the second
// must span it fully across one side. Otherwise the first is returned unchanged.
BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
  if (!lprcDst || !a || !b) return FALSE;
  RECT r = *a;
  if (emptyRect(r)) {
    *lprcDst = RECT{};
    return FALSE;
  }
  RECT x{};
  if (IntersectRect(&x, a, b)) {
    if (x.left == r.left && x.right == r.right) {
      if (x.top == r.top) r.top = x.bottom;
      else if (x.bottom == r.bottom) r.bottom = x.top;
    } else if (x.top == r.top && x.bottom == r.bottom) {
      if (x.left == r.left) r.left = x.right;
      else if (x.right == r.right) r.right = x.left;
    }
  }
  if (emptyRect(r)) {
    *lprcDst = RECT{};
    return FALSE;
  }
  *lprcDst = r;
  return TRUE;
}

BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) {
  return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI IsRectEmpty(const RECT* lprc) { return !lprc || emptyRect(*lprc); }

}  // extern "C"
