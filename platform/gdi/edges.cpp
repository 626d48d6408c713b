// The system look: DrawEdge's two-pixel borders and DrawFrameControl's buttons and arrows,
// in the system colours.
#include "internal.h"

#include <algorithm>

namespace pf::gdi {
namespace {

void fillSys(HDC hdc, int left, int top, int right, int bottom, int colour) {
  // FillRect leaves out the right and bottom edges, so a one-pixel line is passed as left to left
  // + 1. A rectangle with no width or height draws nothing.
  if (right <= left || bottom <= top) return;
  RECT r{left, top, right, bottom};
  // GetSysColorBrush returns a brush the system owns, so it is not deleted here or anywhere else
  // in this file.
  FillRect(hdc, &r, GetSysColorBrush(colour));
}

// One ring of an edge, one pixel wide: `light` on the top and left, `dark` on the bottom and
// right, on the sides `flags` names.
void drawRing(HDC hdc, const RECT& r, int light, int dark, UINT flags) {
  if (flags & BF_TOP) fillSys(hdc, r.left, r.top, r.right, r.top + 1, light);
  if (flags & BF_LEFT) fillSys(hdc, r.left, r.top, r.left + 1, r.bottom, light);
  // The dark sides are drawn after the light ones and so take the shared corners: the bottom-left
  // and top-right pixels end up dark, and only the top-left one stays light.
  if (flags & BF_BOTTOM) fillSys(hdc, r.left, r.bottom - 1, r.right, r.bottom, dark);
  if (flags & BF_RIGHT) fillSys(hdc, r.right - 1, r.top, r.right, r.bottom, dark);
}

// Moves in by one pixel on just the sides that drawRing painted, so the next ring or the middle
// fill still reaches the border on a side left out of `flags`.
void shrink(RECT& r, UINT flags) {
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

// The colours of one ring: raised rings are light at the top left, sunken ones dark.
bool ringColours(UINT edge, bool outer, UINT flags, int* light, int* dark) {
  const UINT raised = outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER;
  const UINT sunken = outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER;
  // False means the edge has no such ring. DrawEdge then neither draws nor shrinks, so
  // BDR_SUNKENOUTER alone takes one pixel from each side where EDGE_RAISED takes two.
  if (!(edge & (raised | sunken))) return false;
  // BF_MONO wins over BF_FLAT, and both win over raised or sunken. With either flag light equals
  // dark, so the ring is one even colour.
  if (flags & BF_MONO) {
    *light = *dark = outer ? COLOR_WINDOWFRAME : COLOR_WINDOW;
  } else if (flags & BF_FLAT) {
    *light = *dark = outer ? COLOR_BTNSHADOW : COLOR_BTNFACE;
  } else if (edge & raised) {
    *light = outer ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT;
    *dark = outer ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW;
  } else {
    *light = outer ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW;
    *dark = outer ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT;
  }
  return true;
}

void drawTriangle(HDC hdc, const POINT (&points)[3], int colour) {
  HBRUSH brush = GetSysColorBrush(colour);
  // The pen has the fill's colour because Polygon draws its outline with the current pen;
  // otherwise the arrow would be edged in whatever pen the DC held.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  Polygon(hdc, points, 3);
  // The old pen goes back before DeleteObject, since GDI does not delete a pen properly while it
  // is selected into a DC.
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  DeleteObject(pen);
}

// An arrow pointing `direction` (DFCS_SCROLLUP ... DFCS_SCROLLRIGHT) centred in `r`.
void drawArrow(HDC hdc, const RECT& r, UINT direction, int colour) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  // In a 16 x 16 rectangle at the origin half is 4 and the centre is (8, 8), so an up arrow has
  // the corners (4, 10), (12, 10) and (8, 6). Its depth equals half, which gives 45-degree sides;
  // the half % 2 term keeps that true for odd values, where half / 2 loses a pixel.
  const int half = std::max(1, std::min(w, h) / 4);  // half the arrow's base
  const int cx = r.left + w / 2, cy = r.top + h / 2;
  POINT p[3];
  switch (direction) {
    case DFCS_SCROLLUP: p[0] = {cx - half, cy + half / 2}; p[1] = {cx + half, cy + half / 2}; p[2] = {cx, cy - half / 2 - half % 2}; break;
    case DFCS_SCROLLLEFT: p[0] = {cx + half / 2, cy - half}; p[1] = {cx + half / 2, cy + half}; p[2] = {cx - half / 2 - half % 2, cy}; break;
    case DFCS_SCROLLRIGHT: p[0] = {cx - half / 2, cy - half}; p[1] = {cx - half / 2, cy + half}; p[2] = {cx + half / 2 + half % 2, cy}; break;
    default: p[0] = {cx - half, cy - half / 2}; p[1] = {cx + half, cy - half / 2}; p[2] = {cx, cy + half / 2 + half % 2}; break;
  }
  drawTriangle(hdc, p, colour);
}

void drawPushButton(HDC hdc, RECT& r, UINT state) {
  // A checked push button looks the same as one held down.
  const bool down = state & (DFCS_PUSHED | DFCS_CHECKED);
  UINT flags = BF_RECT | BF_MIDDLE | BF_SOFT;
  if (state & DFCS_FLAT) flags |= BF_FLAT;
  if (state & DFCS_MONO) flags |= BF_MONO;
  // The caller's rectangle changes only with DFCS_ADJUSTRECT, when DrawEdge writes back the area
  // inside the border.
  DrawEdge(hdc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, flags | ((state & DFCS_ADJUSTRECT) ? BF_ADJUST : 0));
}

// A check box's 13 x 13 box: a sunken square, white inside (face-coloured while pushed or
// inactive), with a tick when checked (grey for the 3-state's third state).
void drawCheckBox(HDC hdc, const RECT& area, UINT state) {
  // Areas smaller than 13 pixels shrink the box, which stays square, at the left of the area and
  // centred vertically.
  const int size = std::min<LONG>(13, std::min(area.right - area.left, area.bottom - area.top));
  RECT box{area.left, area.top + (area.bottom - area.top - size) / 2, 0, 0};
  box.right = box.left + size;
  box.bottom = box.top + size;
  // BF_ADJUST leaves `box` as the inside of the two rings, 9 x 9 for a full-size box; the fill and
  // the tick below are placed from it.
  DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  const bool grey = state & (DFCS_PUSHED | DFCS_INACTIVE);
  FillRect(hdc, &box, GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
  if (!(state & DFCS_CHECKED)) return;
  const int colour = (state & DFCS_INACTIVE) || (state & 0xFF) == DFCS_BUTTON3STATE ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
  HGDIOBJ old = SelectObject(hdc, pen);
  // Centres a 7 x 7 tick: in a 9-pixel interior it starts one pixel in. Polyline does not draw its
  // last point, so the stroke ending at x + 7 stops at column x + 6.
  const int x = box.left + (box.right - box.left - 7) / 2, y = box.top + (box.bottom - box.top - 7) / 2;
  for (int row = 0; row < 3; ++row) {  // the tick, three pixels thick
    const POINT tick[3] = {{x, y + 2 + row}, {x + 2, y + 4 + row}, {x + 7, y - 1 + row}};
    Polyline(hdc, tick, 3);
  }
  SelectObject(hdc, old);
  DeleteObject(pen);
}

// A radio button: a 12-pixel circle with a sunken rim and a dot when checked.
void drawRadio(HDC hdc, const RECT& area, UINT state) {
  const int size = std::min<LONG>(12, std::min(area.right - area.left, area.bottom - area.top));
  const int left = area.left, top = area.top + (area.bottom - area.top - size) / 2;
  // Draws one filled circle `inset` pixels inside the button's square, and puts the DC's brush and
  // pen back before deleting its own pen.
  auto circle = [&](int inset, int fill, int outline) {
    HBRUSH brush = GetSysColorBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(outline));
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    Ellipse(hdc, left + inset, top + inset, left + size - inset, top + size - inset);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(pen);
  };
  const bool grey = state & (DFCS_PUSHED | DFCS_INACTIVE);
  circle(0, grey ? COLOR_BTNFACE : COLOR_WINDOW, COLOR_BTNSHADOW);
  if (state & DFCS_CHECKED) {
    const int dot = (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
    // For the full size of 12 the inset is 4, which leaves a dot 4 pixels across.
    circle(size / 2 - 2, dot, dot);
  }
}

BOOL drawButton(HDC hdc, RECT* r, UINT state) {
  // The low byte holds the kind of button; the higher bits are state flags such as DFCS_PUSHED,
  // which the drawing functions test themselves.
  switch (state & 0xFF) {
    case DFCS_BUTTONPUSH: drawPushButton(hdc, *r, state); return TRUE;
    case DFCS_BUTTONCHECK:
    case DFCS_BUTTON3STATE: drawCheckBox(hdc, *r, state); return TRUE;
    case DFCS_BUTTONRADIO:
    case DFCS_BUTTONRADIOIMAGE: drawRadio(hdc, *r, state); return TRUE;
    default: return FALSE;
  }
}

BOOL drawScroll(HDC hdc, RECT* r, UINT state) {
  const UINT part = state & 0xFF;
  if (part == DFCS_SCROLLSIZEGRIP) {
    FillRect(hdc, r, GetSysColorBrush(COLOR_BTNFACE));
    for (int i = 0; i < 3; ++i) {  // three diagonal grooves in the bottom-right corner
      // The grooves are 3, 7 and 11 pixels long. Each climbs from the bottom edge to the right
      // edge: the first runs from (right - 3, bottom - 1) to (right - 1, bottom - 3), with a
      // highlight pixel to the right of each shadow pixel.
      const int d = 4 * i + 3;
      for (int k = 0; k < d; ++k) {
        SetPixel(hdc, r->right - d + k, r->bottom - 1 - k, GetSysColor(COLOR_BTNSHADOW));
        SetPixel(hdc, r->right - d + k + 1, r->bottom - 1 - k, GetSysColor(COLOR_BTNHIGHLIGHT));
      }
    }
    return TRUE;
  }
  if (part > DFCS_SCROLLRIGHT && part != DFCS_SCROLLCOMBOBOX) return FALSE;
  RECT face = *r;
  const bool pushed = state & DFCS_PUSHED;
  DrawEdge(hdc, &face, pushed ? BDR_SUNKENOUTER : EDGE_RAISED,
           BF_RECT | BF_MIDDLE | BF_ADJUST | (pushed ? BF_FLAT : 0) | ((state & DFCS_FLAT) ? BF_FLAT : 0));
  // The pushed border is one pixel wide against two when raised, so the face alone would keep its
  // centre. In a 20 x 20 button at the origin the arrow's centre is (10, 10) raised, and this
  // shift makes it (11, 11) when pushed.
  if (pushed) OffsetRect(&face, 1, 1);
  const UINT direction = part == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : part;
  if (state & DFCS_INACTIVE) {
    RECT etched = face;
    OffsetRect(&etched, 1, 1);
    // The highlight copy, one pixel down and right, must come first so that the shadow arrow
    // covers all but its rim, which gives the etched look.
    drawArrow(hdc, etched, direction, COLOR_BTNHIGHLIGHT);
    drawArrow(hdc, face, direction, COLOR_BTNSHADOW);
  } else {
    drawArrow(hdc, face, direction, COLOR_BTNTEXT);
  }
  return TRUE;
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (!qrc) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  if (!dcOf(hdc)) return FALSE;
  // Works on a copy, so the caller's rectangle stays as it was unless BF_ADJUST asks for the inner
  // one.
  RECT r = *qrc;
  // The outer ring comes first because each ring drawn shrinks `r` for the next. With EDGE_RAISED
  // and BF_RECT a 20 x 10 rectangle leaves 16 x 6 for the middle.
  for (bool outer : {true, false}) {
    int light = 0, dark = 0;
    if (!ringColours(edge, outer, grfFlags, &light, &dark)) continue;
    drawRing(hdc, r, light, dark, grfFlags);
    shrink(r, grfFlags);
  }
  if (grfFlags & BF_MIDDLE) FillRect(hdc, &r, GetSysColorBrush((grfFlags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) {
  if (!lprc) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  if (!dcOf(hdc)) return FALSE;
  // Buttons and scroll parts are the kinds drawn here; any other type fails with
  // ERROR_INVALID_PARAMETER.
  switch (uType) {
    case DFC_BUTTON: return drawButton(hdc, lprc, uState);
    case DFC_SCROLL: return drawScroll(hdc, lprc, uState);
    default: return failWith(ERROR_INVALID_PARAMETER, FALSE);
  }
}

}  // extern "C"
