// Lines and shapes drawn with the DC's pen and brush through its binary ROP, and the filling,
// framing and inverting of rectangles and regions.
#include "internal.h"

#include <map>

namespace pf::gdi {
namespace {

// Pixels gathered row by row, each drawn once however often it is added.
class PixelSet {
 public:
  // Empty and reversed runs are dropped before rows_[y] is touched, so a row in the map has at
  // least one run. region() relies on this when it takes the front of each list.
  void add(LONG x0, LONG x1, LONG y) {
    if (x0 < x1) rows_[y].emplace_back(x0, x1);
  }
  void addBox(LONG x, LONG y, LONG w, LONG h) {
    for (LONG r = y; r < y + h; ++r) add(x, x + w, r);
  }
  // Sorts each row's runs by their start and joins those that overlap or touch: {0,3}, {3,5},
  // {7,9} become {0,5} and {7,9}. The spans come out one row high, top to bottom and left to
  // right, because the map is ordered by y.
  RegionData region() const {
    std::vector<RECT> spans;
    // The list is taken by value, so that it can be sorted although the method is const.
    for (auto [y, list] : rows_) {
      std::sort(list.begin(), list.end());
      LONG l = list.front().first, r = list.front().second;
      for (const auto& [a, b] : list) {
        if (a > r) {
          spans.push_back(RECT{l, y, r, y + 1});
          l = a;
        }
        r = std::max(r, b);
      }
      spans.push_back(RECT{l, y, r, y + 1});
    }
    return fromRowSpans(spans);
  }

 private:
  std::map<LONG, std::vector<std::pair<LONG, LONG>>> rows_;
};

// On and off run lengths of the styled cosmetic pens.
std::vector<int> dashesOf(UINT style) {
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    // An empty list means an unbroken line; plot() then skips the dash counting.
    default: return {};
  }
}

// A pen as it draws on one DC: its pixels go into `on`, the gaps of a styled pen into `off`.
class Stroke {
 public:
  // Keeps a reference to the DC, which must outlive the stroke. A DC without a pen counts as
  // having a null pen, and a width of 0 becomes 1. Dashes apply at width 1 only; a wider pen of a
  // dashed style draws solid.
  explicit Stroke(const DeviceContext& dc) : dc_(dc) {
    const LOGPEN& log = dc.state.pen ? dc.state.pen->log : LOGPEN{PS_NULL, {0, 0}, 0};
    style_ = log.lopnStyle & PS_STYLE_MASK;
    width_ = std::max<LONG>(1, log.lopnWidth.x);
    if (width_ == 1) dashes_ = dashesOf(style_);
  }
  bool null() const { return style_ == PS_NULL; }
  LONG width() const { return width_; }

  // The line from a to b (target coordinates), without b.
  void line(POINT a, POINT b) {
    LONG x = a.x, y = a.y;
    const LONG dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const LONG sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    // Bresenham's error term, with dy held negative, so one loop serves all directions. From (0,0)
    // to (4,2) it starts at 4 - 2 = 2 and plots (0,0), (1,1), (2,1), (3,2). When a equals b
    // nothing is plotted.
    LONG err = dx + dy;
    while (x != b.x || y != b.y) {
      plot(x, y);
      const LONG e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }

  // Paints what the line() calls gathered, so it comes after the last of them. Painting once from
  // the merged set matters for ROPs such as R2_XORPEN, where a pixel drawn twice where segments
  // cross would return to its old colour.
  void draw(Bitmap& target) {
    if (null()) return;
    const RegionData clip = dc_.clipOnTarget();
    const uint32_t pen = target.rawOfColor(bgraOf(plainColor(dc_.penColor())));
    paintRawRop2(target, combine(on_.region(), clip, RGN_AND), pen, dc_.state.rop2);
    // The gaps take the background colour only in OPAQUE mode; otherwise the target shows through
    // them.
    if (!dashes_.empty() && dc_.state.bkMode == OPAQUE) {
      const uint32_t back = target.rawOfColor(bgraOf(plainColor(dc_.state.bkColor)));
      paintRawRop2(target, combine(off_.region(), clip, RGN_AND), back, dc_.state.rop2);
    }
  }

 private:
  // Even entries of dashes_ are drawn and odd ones are gaps. With {18, 6}, plots 0 to 17 go into
  // on_, 18 to 23 into off_, and 24 starts again. The counters persist between line() calls, so
  // the pattern runs on around corners.
  void plot(LONG x, LONG y) {
    bool drawn = true;
    if (!dashes_.empty()) {
      drawn = (dashIndex_ % 2) == 0;
      if (++dashStep_ >= dashes_[dashIndex_]) {
        dashStep_ = 0;
        dashIndex_ = (dashIndex_ + 1) % dashes_.size();
      }
    }
    // The pen is a square around the point: width 3 covers x-1 to x+1, while width 2 covers x-1
    // and x.
    const LONG half = width_ / 2;
    (drawn ? on_ : off_).addBox(x - half, y - half, width_, width_);
  }

  const DeviceContext& dc_;
  UINT style_ = PS_SOLID;
  LONG width_ = 1;
  std::vector<int> dashes_;
  size_t dashIndex_ = 0;
  int dashStep_ = 0;
  PixelSet on_, off_;
};

// The shared pointer keeps the DC alive for the whole call; target is a plain pointer and owns
// nothing.
struct Drawing {
  std::shared_ptr<DeviceContext> dc;
  Bitmap* target = nullptr;
};

// Must succeed before either member of the Drawing is used.
bool begin(HDC hdc, Drawing* d) {
  d->dc = dcOf(hdc);
  if (!d->dc) return false;
  d->target = d->dc->target().get();
  if (!d->target) return failWith(ERROR_INVALID_HANDLE, false);
  return true;
}

// Orders the edges, since callers may pass a rectangle with its corners swapped.
RECT normalizedRect(RECT r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// Fills the interior with the DC's brush and draws the outline (outer minus inner) with its pen.
void fillAndOutline(const Drawing& d, const RegionData& interior, const RegionData& outline, bool nullPen) {
  const RegionData clip = d.dc->clipOnTarget();
  auto brush = currentBrush(*d.dc);
  paintRegionRop2(*d.dc, *d.target, combine(interior, clip, RGN_AND), brush.get());
  if (nullPen) return;
  const uint32_t pen = d.target->rawOfColor(bgraOf(plainColor(d.dc->penColor())));
  paintRawRop2(*d.target, combine(outline, clip, RGN_AND), pen, d.dc->state.rop2);
}

// True under the same condition that gives Stroke its dashes: one of the four consecutive styles
// from PS_DASH to PS_DASHDOTDOT at width 1 or less. The two tests have to stay in step, as
// Rectangle picks its way of outlining by this one.
bool styledPen(const DeviceContext& dc) {
  if (!dc.state.pen) return false;
  const UINT style = dc.state.pen->log.lopnStyle & PS_STYLE_MASK;
  return style >= PS_DASH && style <= PS_DASHDOTDOT && dc.state.pen->log.lopnWidth.x <= 1;
}

// The last point must repeat the first for the outline to close. As line() omits its end point,
// each corner is plotted once, by the segment that starts there.
void outlineWithStroke(const Drawing& d, const std::vector<POINT>& closed) {
  Stroke s(*d.dc);
  for (size_t i = 0; i + 1 < closed.size(); ++i) s.line(closed[i], closed[i + 1]);
  s.draw(*d.target);
}

// Works on a copy of the region, so moving it to target coordinates leaves the caller's region
// object as it was. The brush may be null for a ROP that uses the destination alone, such as
// DSTINVERT.
bool fillRegionWith(HDC hdc, const RegionData& logical, const Brush* brush, DWORD rop) {
  Drawing d;
  if (!begin(hdc, &d)) return false;
  RegionData r = logical;
  const POINT o = d.dc->toTarget(0, 0);
  r.offset(o.x, o.y);
  paintRegion(*d.dc, *d.target, combine(r, d.dc->clipOnTarget(), RGN_AND), brush, rop);
  return true;
}

// Intersecting the region with itself shifted by w and h both ways leaves the pixels at least that
// far from an edge; the frame is the rest. A square from 0 to 10 with w = h = 1 keeps 1 to 9
// inside, which gives a ring one pixel thick. Where the region is no wider than 2w, nothing
// remains inside and the whole region is frame.
RegionData frameOf(const RegionData& r, LONG w, LONG h) {
  RegionData inner = r;
  for (auto [dx, dy] : {std::pair<LONG, LONG>{w, 0}, {-w, 0}, {0, h}, {0, -h}}) {
    RegionData shifted = r;
    shifted.offset(dx, dy);
    inner = combine(inner, shifted, RGN_AND);
  }
  return combine(r, inner, RGN_DIFF);
}

}  // namespace

// Uses a brush on the stack, so no GDI handle is created or has to be deleted. A DC without a
// target is passed over silently.
void fillSolidRect(HDC hdc, const RECT& rect, COLORREF color) {
  auto dc = dcOf(hdc);
  if (!dc || !dc->target()) return;
  Brush solid;
  solid.log = LOGBRUSH{BS_SOLID, color, 0};
  const RegionData area = intersect(dc->clipOnTarget(), dc->toTarget(rect));
  paintRegion(*dc, *dc->target(), area, &solid, PATCOPY);
}

}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

// The old position is handed out before it is overwritten. It is stored in logical coordinates and
// converted when LineTo draws, so an origin changed in between moves the start of the line too.
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = dcOf(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->state.position;
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  auto dc = dcOf(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->state.position;
  return TRUE;
}

// The end pixel stays undrawn, and the next LineTo begins there. Each call makes its own Stroke,
// so a dash pattern starts afresh. If begin() fails, the position does not move.
BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  Drawing d;
  if (!begin(hdc, &d)) return FALSE;
  Stroke s(*d.dc);
  s.line(d.dc->toTarget(d.dc->state.position.x, d.dc->state.position.y), d.dc->toTarget(x, y));
  s.draw(*d.target);
  d.dc->state.position = POINT{x, y};
  return TRUE;
}

// One Stroke takes all segments, so dashes continue through the joints and shared pixels are
// painted once. The current position is neither read nor changed.
BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  Drawing d;
  if (!begin(hdc, &d)) return FALSE;
  Stroke s(*d.dc);
  for (int i = 0; i + 1 < cpt; ++i) s.line(d.dc->toTarget(apt[i].x, apt[i].y), d.dc->toTarget(apt[i + 1].x, apt[i + 1].y));
  s.draw(*d.target);
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  if (!apt || cpt < 2) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  Drawing d;
  if (!begin(hdc, &d)) return FALSE;
  std::vector<POINT> pts;
  for (int i = 0; i < cpt; ++i) pts.push_back(d.dc->toTarget(apt[i].x, apt[i].y));
  auto brush = currentBrush(*d.dc);
  paintRegionRop2(*d.dc, *d.target, combine(polygonRegion(pts.data(), cpt, d.dc->state.polyFillMode), d.dc->clipOnTarget(), RGN_AND),
                  brush.get());
  // Closes the outline for outlineWithStroke, which adds no closing segment itself. The outline
  // follows the fill so that the pen lies over the brush; with a null pen it draws nothing.
  pts.push_back(pts.front());
  outlineWithStroke(d, pts);
  return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Drawing d;
  if (!begin(hdc, &d)) return FALSE;
  const RECT r = normalizedRect(d.dc->toTarget(RECT{left, top, right, bottom}));
  Stroke pen(*d.dc);
  if (pen.null()) {
    // Without a pen the filled area is one pixel smaller to the right and bottom.
    fillAndOutline(d, RegionData::fromRect(RECT{r.left, r.top, r.right - 1, r.bottom - 1}), RegionData{}, true);
    return TRUE;
  }
  // Past the null-pen return the DC is known to have a pen, which the next line dereferences.
  const LONG w = pen.width(), half = w / 2;
  const UINT style = d.dc->state.pen->log.lopnStyle & PS_STYLE_MASK;
  // The pen is centred on the edge pixels, the far ones being right - 1 and bottom - 1. For
  // 0,0,10,10 and width 3, half is 1, outer is -1,-1,11,11 and inner is 2,2,8,8.
  RECT outer{r.left - half, r.top - half, r.right - 1 - half + w, r.bottom - 1 - half + w};
  // This style keeps the whole pen width within the given rectangle.
  if (style == PS_INSIDEFRAME) outer = r;
  const RECT inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
  // When the pen is too thick to leave an interior, the inner region is empty and the outline
  // covers all of outer.
  const RegionData innerRegion = RegionData::fromRect(inner.left < inner.right && inner.top < inner.bottom ? inner : RECT{});
  // A band between two regions cannot show dashes, so the edge is walked as a closed line instead.
  if (styledPen(*d.dc)) {
    fillAndOutline(d, innerRegion, RegionData{}, true);
    const LONG x1 = r.right - 1, y1 = r.bottom - 1;
    outlineWithStroke(d, {{r.left, r.top}, {x1, r.top}, {x1, y1}, {r.left, y1}, {r.left, r.top}});
    return TRUE;
  }
  fillAndOutline(d, innerRegion, combine(RegionData::fromRect(outer), innerRegion, RGN_DIFF), false);
  return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  Drawing d;
  if (!begin(hdc, &d)) return FALSE;
  const RECT r = normalizedRect(d.dc->toTarget(RECT{left, top, right, bottom}));
  Stroke pen(*d.dc);
  const LONG w = pen.null() ? 0 : pen.width();
  const RegionData outer = roundRectRegion(r, width, height);
  // Each side moves in by w, so the corner ellipses lose 2w: a corner width of 20 with a pen of 2
  // becomes 16. Without a pen inner equals outer, which fills the full shape and leaves an empty
  // outline.
  const RegionData inner =
      w ? roundRectRegion(RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, width - 2 * w, height - 2 * w) : outer;
  fillAndOutline(d, inner, combine(outer, inner, RGN_DIFF), pen.null());
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Drawing d;
  if (!begin(hdc, &d)) return FALSE;
  const RECT r = normalizedRect(d.dc->toTarget(RECT{left, top, right, bottom}));
  Stroke pen(*d.dc);
  const LONG w = pen.null() ? 0 : pen.width();
  const RegionData outer = ellipseRegion(r);
  // The outline is the band between the ellipse and one inset by the pen width, so it stays inside
  // the rectangle. A 20 by 10 ellipse with a pen of 2 has an inner one of 16 by 6.
  const RegionData inner = w ? ellipseRegion(RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}) : outer;
  fillAndOutline(d, inner, combine(outer, inner, RGN_DIFF), pen.null());
  return TRUE;
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (!lprc) return failWith(ERROR_INVALID_PARAMETER, 0);
  auto brush = brushOf(hbr);
  if (!brush) return 0;
  return fillRegionWith(hDC, RegionData::fromRect(*lprc), brush.get(), PATCOPY) ? 1 : 0;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (!lprc) return failWith(ERROR_INVALID_PARAMETER, 0);
  auto brush = brushOf(hbr);
  if (!brush) return 0;
  // Ordered first, because frameOf needs a proper region to shrink. The frame is one pixel thick
  // and lies inside the rectangle.
  const RECT r = normalizedRect(*lprc);
  return fillRegionWith(hDC, frameOf(RegionData::fromRect(r), 1, 1), brush.get(), PATCOPY) ? 1 : 0;
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  // DSTINVERT reads only the destination, hence no brush.
  return fillRegionWith(hDC, RegionData::fromRect(*lprc), nullptr, DSTINVERT) ? TRUE : FALSE;
}

// Every other pixel of the rectangle's edge has its colour inverted, so a second call removes it.
BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
  if (!lprc) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  Drawing d;
  if (!begin(hDC, &d)) return FALSE;
  const RECT r = normalizedRect(*lprc);
  const POINT o = d.dc->toTarget(0, 0);
  RegionData frame = frameOf(RegionData::fromRect(r), 1, 1);
  frame.offset(o.x, o.y);
  const RegionData visible = combine(frame, d.dc->clipOnTarget(), RGN_AND);
  // At 32 bits the alpha byte is left out of the XOR and keeps its value.
  const uint32_t flip = d.target->bpp == 32 ? 0x00FFFFFFu : pixelMask(*d.target);
  // The pattern is counted from the rectangle's own corner, not from the clip, so a second call
  // under a different clip meets the same pixels. In the top row these are columns 0, 2, 4 and so
  // on from the left edge.
  for (const RECT& span : visible.rects)
    for (LONG y = span.top; y < span.bottom; ++y)
      for (LONG x = span.left; x < span.right; ++x)
        if (((x - o.x - r.left) + (y - o.y - r.top)) % 2 == 0) d.target->setRaw(x, y, d.target->rawAt(x, y) ^ flip);
  return TRUE;
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  auto rgn = regionOf(hrgn);
  auto brush = brushOf(hbr);
  if (!rgn || !brush) return FALSE;
  return fillRegionWith(hdc, rgn->data, brush.get(), PATCOPY) ? TRUE : FALSE;
}

BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  auto rgn = regionOf(hrgn);
  auto brush = brushOf(hbr);
  if (!rgn || !brush) return FALSE;
  if (w <= 0 || h <= 0) return failWith(ERROR_INVALID_PARAMETER, FALSE);
  // w is the thickness of the left and right edges, h that of the top and bottom ones.
  return fillRegionWith(hdc, frameOf(rgn->data, w, h), brush.get(), PATCOPY) ? TRUE : FALSE;
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
  auto rgn = regionOf(hrgn);
  auto dc = dcOf(hdc);
  if (!rgn || !dc) return FALSE;
  // The brush is held in a local so that the pointer passed on stays valid during the fill.
  auto brush = currentBrush(*dc);
  return fillRegionWith(hdc, rgn->data, brush.get(), PATCOPY) ? TRUE : FALSE;
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN hrgn) {
  auto rgn = regionOf(hrgn);
  if (!rgn) return FALSE;
  return fillRegionWith(hdc, rgn->data, nullptr, DSTINVERT) ? TRUE : FALSE;
}

}  // extern "C"
