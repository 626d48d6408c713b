// Region arithmetic: banded rectangle sets, their combination and the shapes regions are made
// from. The window library keeps update regions with it; GDI builds its region objects on it.
#include "pf/gdi.h"

#include <algorithm>
#include <cmath>
#include <utility>
namespace pf::gdi {
namespace {

using Span = std::pair<LONG, LONG>;

bool isEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The spans of the band of `rects` that covers row y, advancing `cursor` (rows only grow).
std::vector<Span> spansAt(const std::vector<RECT>& rects, size_t& cursor, LONG y) {
  std::vector<Span> out;
  while (cursor < rects.size() && rects[cursor].bottom <= y) ++cursor;
  // Takes the run of rectangles sharing the cursor's top. If y falls in a gap between bands, the
  // cursor's rectangle starts below y and the result is empty. Rectangles must be sorted by top,
  // then left.
  for (size_t i = cursor; i < rects.size() && rects[i].top <= y && rects[i].top == rects[cursor].top; ++i)
    out.emplace_back(rects[i].left, rects[i].right);
  return out;
}

bool inSpans(const std::vector<Span>& spans, size_t& cursor, LONG x) {
  while (cursor < spans.size() && spans[cursor].second <= x) ++cursor;
  // Spans are half-open: [0, 10) contains 0 but not 10. The cursor moves forward only, so callers
  // must pass growing x values.
  return cursor < spans.size() && spans[cursor].first <= x;
}

bool applyMode(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    // An unknown mode behaves like a copy of the first operand.
    default: return a;
  }
}

std::vector<Span> combineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
  // Membership can change just at a span's edge, so testing the left end of each interval between
  // neighbouring edges decides the whole interval. For [0, 10) XOR [5, 15) the edges are 0, 5, 10
  // and 15, giving [0, 5) and [10, 15).
  std::vector<LONG> xs;
  for (const Span& s : a) xs.insert(xs.end(), {s.first, s.second});
  for (const Span& s : b) xs.insert(xs.end(), {s.first, s.second});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::vector<Span> out;
  size_t ca = 0, cb = 0;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    if (!applyMode(mode, inSpans(a, ca, xs[i]), inSpans(b, cb, xs[i]))) continue;
    // Joins touching intervals, so OR on the same input yields one span [0, 15) instead of three.
    // appendBand's comparison and region equality depend on this minimal form.
    if (!out.empty() && out.back().second == xs[i])
      out.back().second = xs[i + 1];
    else
      out.emplace_back(xs[i], xs[i + 1]);
  }
  return out;
}

// Appends one band, merging it into the previous one when it continues it with the same spans.
void appendBand(std::vector<RECT>& out, size_t& lastBandStart, LONG top, LONG bottom, const std::vector<Span>& spans) {
  if (spans.empty()) return;
  // Callers start lastBandStart at SIZE_MAX, which fails the first test and forces a new band. A
  // gap between bands fails the second, so rows are not joined across it.
  if (lastBandStart < out.size() && out[lastBandStart].bottom == top && out.size() - lastBandStart == spans.size()) {
    bool same = true;
    for (size_t i = 0; i < spans.size() && same; ++i)
      same = out[lastBandStart + i].left == spans[i].first && out[lastBandStart + i].right == spans[i].second;
    if (same) {
      for (size_t i = lastBandStart; i < out.size(); ++i) out[i].bottom = bottom;
      return;
    }
  }
  lastBandStart = out.size();
  for (const Span& s : spans) out.push_back(RECT{s.first, top, s.second, bottom});
}

// Pixel x belongs to a span [a, b) of real coordinates when its centre x + 0.5 does.
Span pixelSpan(double a, double b) {
  // For 1.2 to 3.5 the result is [1, 3): the centres 1.5 and 2.5 lie inside, while 3.5 is the
  // excluded end. Spans sharing an edge therefore neither overlap nor leave a gap.
  return Span(static_cast<LONG>(std::ceil(a - 0.5)), static_cast<LONG>(std::ceil(b - 0.5)));
}

}  // namespace

RegionData RegionData::fromRect(const RECT& r) {
  RegionData d;
  // Swapped corners are put in order first. A rectangle without area yields a region with no
  // rectangles, the one form of an empty region.
  RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  if (!isEmptyRect(n)) d.rects.push_back(n);
  return d;
}

RECT RegionData::bounds() const {
  if (rects.empty()) return RECT{};
  RECT b = rects.front();
  for (const RECT& r : rects) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
  }
  // Bands are sorted from top to bottom, so the first rectangle gives the top and the last the
  // bottom; just left and right need the scan.
  b.bottom = rects.back().bottom;
  return b;
}

bool RegionData::intersects(const RECT& q) const {
  for (const RECT& r : rects) {
    // Later rectangles start no higher than this one, so none of them can reach q either.
    if (r.top >= q.bottom) break;
    if (r.bottom > q.top && r.left < q.right && r.right > q.left) return true;
  }
  return false;
}

void RegionData::offset(LONG dx, LONG dy) {
  for (RECT& r : rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool RegionData::operator==(const RegionData& o) const {
  // Comparing lists works as region equality because combine and fromRowSpans merge bands and
  // spans, so equal areas come out as the same rectangles.
  return rects.size() == o.rects.size() &&
         std::equal(rects.begin(), rects.end(), o.rects.begin(), [](const RECT& a, const RECT& b) {
           return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
         });
}

RegionData combine(const RegionData& a, const RegionData& b, int mode) {
  if (mode == RGN_COPY) return a;
  // Between two neighbouring edges neither region changes, so one row stands for the whole band.
  // For squares 0 to 10 and 5 to 15 joined with OR, the edges 0, 5, 10 and 15 give three bands:
  // [0, 10), [0, 15) and [5, 15).
  std::vector<LONG> ys;
  for (const RECT& r : a.rects) ys.insert(ys.end(), {r.top, r.bottom});
  for (const RECT& r : b.rects) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  RegionData out;
  size_t ca = 0, cb = 0, lastBand = SIZE_MAX;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    std::vector<Span> sa = spansAt(a.rects, ca, ys[i]);
    std::vector<Span> sb = spansAt(b.rects, cb, ys[i]);
    appendBand(out.rects, lastBand, ys[i], ys[i + 1], combineSpans(sa, sb, mode));
  }
  return out;
}

RegionData intersect(const RegionData& a, const RECT& r) {
  if (a.rects.size() == 1) {
    RECT x{std::max(a.rects[0].left, r.left), std::max(a.rects[0].top, r.top), std::min(a.rects[0].right, r.right),
           std::min(a.rects[0].bottom, r.bottom)};
    // fromRect would reorder the edges of an inverted rectangle. For 0 to 5 against 10 to 20 the
    // overlap runs from 10 to 5, which would turn into a real area from 5 to 10, so an empty
    // rectangle is passed instead.
    return RegionData::fromRect(isEmptyRect(x) ? RECT{} : x);
  }
  return combine(a, RegionData::fromRect(r), RGN_AND);
}

RegionData fromRowSpans(const std::vector<RECT>& rowSpans) {
  RegionData out;
  size_t lastBand = SIZE_MAX;
  std::vector<Span> spans;
  // Entries of one row must be adjacent and ordered left to right, and rows must go downwards.
  // Equal consecutive rows collapse into one taller rectangle through appendBand.
  for (size_t i = 0; i < rowSpans.size();) {
    spans.clear();
    size_t j = i;
    for (; j < rowSpans.size() && rowSpans[j].top == rowSpans[i].top; ++j)
      if (rowSpans[j].left < rowSpans[j].right) spans.emplace_back(rowSpans[j].left, rowSpans[j].right);
    appendBand(out.rects, lastBand, rowSpans[i].top, rowSpans[i].bottom, spans);
    i = j;
  }
  return out;
}

RegionData ellipseRegion(const RECT& box) {
  // Corner ellipses as large as the box meet in the middle, leaving no straight sides. A reversed
  // box gives negative sizes here, which roundRectRegion makes positive.
  return roundRectRegion(box, box.right - box.left, box.bottom - box.top);
}

RegionData roundRectRegion(const RECT& boxIn, int ellipseWidth, int ellipseHeight) {
  RECT box{std::min(boxIn.left, boxIn.right), std::min(boxIn.top, boxIn.bottom), std::max(boxIn.left, boxIn.right),
           std::max(boxIn.top, boxIn.bottom)};
  const LONG w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return RegionData{};
  const double ew = std::clamp<double>(std::abs(ellipseWidth), 0, w);
  const double eh = std::clamp<double>(std::abs(ellipseHeight), 0, h);
  std::vector<RECT> rows;
  for (LONG y = box.top; y < box.bottom; ++y) {
    double inset = 0;
    if (ew > 0 && eh > 0) {
      // Distance of the row's centre into the corner ellipse, measured from its centre line.
      const double cy = y + 0.5;
      double dy = 0;
      if (cy < box.top + eh / 2)
        dy = box.top + eh / 2 - cy;
      else if (cy > box.bottom - eh / 2)
        dy = cy - (box.bottom - eh / 2);
      const double ry = eh / 2, rx = ew / 2;
      // Rows between the corners have dy 0 and no inset. For a 20-wide box at 0 with 10 by 10
      // corners, row 0 has dy 4.5, so t is 0.9 and the inset about 2.82; pixels 3 to 16 are
      // filled.
      const double t = dy / ry;
      inset = t >= 1 ? w : rx - rx * std::sqrt(1 - t * t);
    }
    Span s = pixelSpan(box.left + inset, box.right - inset);
    if (s.first < s.second) rows.push_back(RECT{s.first, y, s.second, y + 1});
  }
  return fromRowSpans(rows);
}

RegionData polygonRegion(const POINT* points, int count, int fillMode) {
  if (!points || count < 3) return RegionData{};
  LONG top = points[0].y, bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  std::vector<RECT> rows;
  std::vector<std::pair<double, int>> crossings;
  for (LONG y = top; y < bottom; ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      const POINT& p = points[i];
      // The modulo joins the last point to the first, so the polygon is closed without repeating a
      // point.
      const POINT& q = points[(i + 1) % count];
      // Skips edges with both ends on the same side of the row, including horizontal ones, which
      // also rules out dividing by zero below. Points are whole numbers and cy ends in .5, so a
      // row never passes exactly through a corner.
      if ((p.y <= cy) == (q.y <= cy)) continue;
      const double x = p.x + (cy - p.y) * (q.x - p.x) / static_cast<double>(q.y - p.y);
      crossings.emplace_back(x, q.y > p.y ? 1 : -1);
    }
    std::sort(crossings.begin(), crossings.end());
    std::vector<Span> spans;
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      // Winding mode fills where the edge directions do not cancel out. Other modes fill alternate
      // gaps: between crossings 0 and 1, then 2 and 3.
      const bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      Span s = pixelSpan(crossings[i].first, crossings[i + 1].first);
      if (s.first >= s.second) continue;
      // Pieces that touch after rounding are joined, so the row reaches fromRowSpans in minimal
      // form and can merge with its neighbours.
      if (!spans.empty() && spans.back().second >= s.first)
        spans.back().second = std::max(spans.back().second, s.second);
      else
        spans.push_back(s);
    }
    for (const Span& s : spans) rows.push_back(RECT{s.first, y, s.second, y + 1});
  }
  return fromRowSpans(rows);
}

}  // namespace pf::gdi
