// A scroll bar's state and clamping, its layout along its axis, and drawing it in the system
// look: two arrow buttons of DrawFrameControl, the track and a raised thumb sized by the page.
#include "scroll_bars.h"

#include <algorithm>

namespace pf::controls {
namespace {

constexpr int kMinThumb = 8;
constexpr int kFixedThumb = 16;  // the thumb of a bar without a page

// A point's coordinate along the bar's axis.
int along(const POINT& p, bool vertical) { return vertical ? p.y : p.x; }

// An arrow button in the system look: DrawFrameControl's scroll arrow, pushed or inactive.
void drawArrow(HDC hdc, RECT r, bool vertical, bool forward, bool enabled, bool pushed) {
  UINT state = vertical ? (forward ? DFCS_SCROLLDOWN : DFCS_SCROLLUP) : (forward ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT);
  if (!enabled) state |= DFCS_INACTIVE;
  if (pushed) state |= DFCS_PUSHED;
  DrawFrameControl(hdc, &r, DFC_SCROLL, state);
}

RECT span(const ScrollLayout& l, int from, int to) {
  return l.vertical ? RECT{l.rect.left, from, l.rect.right, to} : RECT{from, l.rect.top, to, l.rect.bottom};
}

}  // namespace

std::shared_ptr<ScrollBars> scrollBarsOf(HWND hwnd) {
  if (auto bars = windowScrollBars(hwnd)) return bars;
  if (!IsWindow(hwnd)) return nullptr;
  auto bars = std::make_shared<ScrollBars>();
  bars->bars[SB_HORZ].max = 100;
  bars->bars[SB_VERT].max = 100;
  if (!setWindowScrollBars(hwnd, bars)) return nullptr;
  return bars;
}

bool scrollable(int min, int max, UINT page) {
  // The distance is taken unsigned so that a range wider than INT_MAX does not overflow. For 0 to
  // 100, a page of 100 still scrolls by one position and a page of 101 does not.
  return min < max && page <= static_cast<UINT>(max) - static_cast<UINT>(min);
}

int applyScrollInfo(ScrollBar& bar, const SCROLLINFO& info) {
  // Range, page and position are settled in this order because each limit depends on what comes
  // before. The clamps run whatever the mask holds, so a new range alone can shrink the page and
  // move the position.
  if (info.fMask & SIF_RANGE) {
    bar.min = info.nMin;
    bar.max = std::max(info.nMax, info.nMin);
  }
  const UINT range = static_cast<UINT>(bar.max) - static_cast<UINT>(bar.min) + 1;
  if (info.fMask & SIF_PAGE) bar.page = info.nPage;
  if (range != 0) bar.page = std::min(bar.page, range);  // range 0: the whole int range
  if (info.fMask & SIF_POS) bar.pos = info.nPos;
  // For 0 to 100 with a page of 10 the last position is 100 - 9 = 91, so a request for 95 ends at
  // 91.
  const int last = bar.page ? static_cast<int>(static_cast<UINT>(bar.max) - (bar.page - 1)) : bar.max;
  bar.pos = bar.pos < bar.min ? bar.min : std::min(bar.pos, std::max(last, bar.min));
  return bar.pos;
}

void readScrollInfo(const ScrollBar& bar, SCROLLINFO* info) {
  if (info->fMask & SIF_RANGE) {
    info->nMin = bar.min;
    info->nMax = bar.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = bar.page;
  if (info->fMask & SIF_POS) info->nPos = bar.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = bar.tracking ? bar.trackPos : bar.pos;
}

SCROLLINFO shownScrollInfo(HWND hwnd, int bar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  // A failed call is replaced by an empty range, which is drawn as a bar that does not scroll.
  if (!GetScrollInfo(hwnd, bar, &info)) info = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  // The layout reads nPos and not nTrackPos, so the drag position is put there.
  if (auto bars = windowScrollBars(hwnd); bars && bars->bars[bar].tracking) info.nPos = info.nTrackPos;
  return info;
}

ScrollLayout layoutScrollBar(const RECT& rect, bool vertical, const SCROLLINFO& info, UINT disabledArrows) {
  ScrollLayout l;
  l.rect = rect;
  l.vertical = vertical;
  l.start = vertical ? rect.top : rect.left;
  l.end = vertical ? rect.bottom : rect.right;
  const int length = std::max(l.end - l.start, 0);
  // A short bar gives half its length to each arrow: 20 pixels with 17-pixel arrows leaves two of
  // 10 and no track.
  l.arrow = std::min(GetSystemMetrics(vertical ? SM_CXVSCROLL : SM_CYHSCROLL), length / 2);
  // The early returns below rely on this: equal edges mean no thumb.
  l.thumbStart = l.thumbEnd = l.trackStart();
  const int track = l.trackEnd() - l.trackStart();
  if ((disabledArrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH || !scrollable(info.nMin, info.nMax, info.nPage))
    return l;
  const UINT range = static_cast<UINT>(info.nMax) - static_cast<UINT>(info.nMin) + 1;
  // With range 0 to 99, page 25 and a track of 200, the thumb is 25 * 200 / 100 = 50 long.
  int thumb = info.nPage ? std::max(MulDiv(static_cast<int>(info.nPage), track, static_cast<int>(range)), kMinThumb)
                         : kFixedThumb;
  if (track < kMinThumb || thumb > track) return l;
  // The steps the position can take, in the same example 99 - 24 = 75. Position 30 then lies
  // MulDiv(30, 150, 75) = 60 into the track.
  const int spanOfPositions = info.nMax - info.nMin - (info.nPage ? static_cast<int>(info.nPage) - 1 : 0);
  const int offset = spanOfPositions > 0 ? MulDiv(info.nPos - info.nMin, track - thumb, spanOfPositions) : 0;
  // The clamp keeps the thumb inside the track even for a position outside the range.
  l.thumbStart = l.trackStart() + std::clamp(offset, 0, track - thumb);
  l.thumbEnd = l.thumbStart + thumb;
  return l;
}

ScrollPart scrollPartAt(const ScrollLayout& l, POINT p) {
  if (!PtInRect(&l.rect, p)) return kNoPart;
  const int a = along(p, l.vertical);
  // Each part includes its first pixel and excludes its end, so neighbours do not overlap. Arrows
  // are reported even when the bar has no thumb; the track then gives kNoPart.
  if (a < l.trackStart()) return kFirstArrow;
  if (a >= l.trackEnd()) return kSecondArrow;
  if (!l.hasThumb()) return kNoPart;
  if (a < l.thumbStart) return kPageBefore;
  if (a >= l.thumbEnd) return kPageAfter;
  return kThumb;
}

int positionForThumb(const ScrollLayout& l, const SCROLLINFO& info, int thumbStart) {
  const int free = (l.trackEnd() - l.trackStart()) - (l.thumbEnd - l.thumbStart);
  // With no room for the thumb to move, MulDiv below would get a divisor of zero.
  if (free <= 0) return info.nMin;
  const int offset = std::clamp(thumbStart - l.trackStart(), 0, free);
  const int spanOfPositions = info.nMax - info.nMin - (info.nPage ? static_cast<int>(info.nPage) - 1 : 0);
  // The inverse of layoutScrollBar: with 150 free pixels and 75 steps, 60 pixels in gives position
  // 30 again.
  return info.nMin + MulDiv(offset, spanOfPositions, free);
}

void drawScrollBar(HDC hdc, const RECT& rect, bool vertical, const SCROLLINFO& info, const ScrollBar& state,
                   bool enabled, HBRUSH track) {
  // A disabled window counts as both arrows disabled, which makes layoutScrollBar leave out the
  // thumb too.
  const UINT disabled = enabled ? state.disabledArrows : ESB_DISABLE_BOTH;
  const ScrollLayout l = layoutScrollBar(rect, vertical, info, disabled);
  const bool scrolls = scrollable(info.nMin, info.nMax, info.nPage);
  const RECT first = span(l, l.start, l.trackStart()), second = span(l, l.trackEnd(), l.end);
  const bool firstOn = scrolls && !(disabled & ESB_DISABLE_LTUP), secondOn = scrolls && !(disabled & ESB_DISABLE_RTDN);
  drawArrow(hdc, first, vertical, false, firstOn, state.pressedPart == kFirstArrow);
  drawArrow(hdc, second, vertical, true, secondOn, state.pressedPart == kSecondArrow);
  const RECT whole = span(l, l.trackStart(), l.trackEnd());
  if (!l.hasThumb()) {
    FillRect(hdc, &whole, track);
    return;
  }
  const RECT before = span(l, l.trackStart(), l.thumbStart), after = span(l, l.thumbEnd, l.trackEnd());
  FillRect(hdc, &before, state.pressedPart == kPageBefore ? GetSysColorBrush(COLOR_3DDKSHADOW) : track);
  FillRect(hdc, &after, state.pressedPart == kPageAfter ? GetSysColorBrush(COLOR_3DDKSHADOW) : track);
  RECT thumb = span(l, l.thumbStart, l.thumbEnd);
  // BF_MIDDLE fills the inside as well, so the track need not be painted under the thumb.
  DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

bool scrollBarVertical(HWND hwnd, int bar) {
  if (bar == SB_CTL) return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0;
  return bar == SB_VERT;
}

RECT scrollBarScreenRect(HWND hwnd, int bar) {
  RECT client{};
  GetClientRect(hwnd, &client);
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  if (bar == SB_CTL) return client;
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  // Standard bars lie just outside the client area, so they are placed from its right and bottom
  // edges.
  if (bar == SB_VERT && (style & WS_VSCROLL))
    return RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
  if (bar == SB_HORZ && (style & WS_HSCROLL))
    return RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return RECT{};
}

void paintScrollBarControl(HWND hwnd, HDC hdc) {
  // Holding the shared pointer keeps the state alive while the parent handles the message sent
  // below.
  auto bars = scrollBarsOf(hwnd);
  if (!bars) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  HWND parent = GetParent(hwnd);
  auto track = reinterpret_cast<HBRUSH>(
      parent ? SendMessage(parent, WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)) : 0);
  // Without a parent, or when the parent returns no brush, the system's scroll bar brush is used.
  drawScrollBar(hdc, client, scrollBarVertical(hwnd, SB_CTL), shownScrollInfo(hwnd, SB_CTL), bars->bars[SB_CTL],
                IsWindowEnabled(hwnd) != FALSE, track ? track : GetSysColorBrush(COLOR_SCROLLBAR));
}

void redrawScrollBar(HWND hwnd, int bar) {
  if (!IsWindowVisible(hwnd)) return;
  if (bar == SB_CTL) {
    HDC hdc = GetDC(hwnd);
    if (!hdc) return;
    paintScrollBarControl(hwnd, hdc);
    ReleaseDC(hwnd, hdc);
    return;
  }
  RECT r = scrollBarScreenRect(hwnd, bar), window{};
  if (IsRectEmpty(&r) || !GetWindowRect(hwnd, &window)) return;
  // A window DC has its origin at the window's top left corner, not the screen's: with the window
  // at x = 100, a bar at 380 is drawn at 280.
  OffsetRect(&r, -window.left, -window.top);
  auto bars = scrollBarsOf(hwnd);
  HDC hdc = bars ? GetWindowDC(hwnd) : nullptr;
  if (!hdc) return;
  drawScrollBar(hdc, r, bar == SB_VERT, shownScrollInfo(hwnd, bar), bars->bars[bar], IsWindowEnabled(hwnd) != FALSE,
                GetSysColorBrush(COLOR_SCROLLBAR));
  ReleaseDC(hwnd, hdc);
}

}  // namespace pf::controls
