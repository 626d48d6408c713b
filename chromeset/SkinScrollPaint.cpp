// The skinned bars' geometry, the part under a point and the drawing of arrows, track, thumb and
// size box from the strip's cells.
#include "SkinScrollEngine.h"

#include <algorithm>
#include <cstdint>

namespace skinsb {
namespace {

// The strip holds three rows: row 0 the vertical bar's cells, row 1 the horizontal bar's, row 2
// the size box's. A PartState is added to a part's first column, so the second arrow shown hovered
// is column 4 + 1 = 5; the first arrow's cells start at column 0.
constexpr int kStripRowSizeBox = 2;
constexpr int kColumnArrow2 = 4;
constexpr int kColumnThumb = 8;
constexpr int kColumnGripper = 11;
constexpr int kColumnTrack = 14;
// Both caps and the slice together make up one cell, 4 + 8 + 4 = kCell, so none of these can
// change alone.
constexpr int kThumbCap = 4;    // cap rows (or columns) at each end of the thumb cell
constexpr int kThumbSlice = 8;  // the middle rows repeated along the thumb

bool IsVertical(int nBar) { return nBar == SB_VERT; }
int StripRow(int nBar) { return IsVertical(nBar) ? 0 : 1; }

// The bar is laid outwards from the client edge, where OnNcCalcSize has left room for it. With its
// style bit off the thickness is 0 and the rectangle empty, so PtInRect finds no point in it and
// Cell draws nothing.
RECT BarRect(const tagSkinSBState& state, int nBar) {
  const RECT client = ClientScreenRect(state.hWnd);
  const DWORD style = static_cast<DWORD>(GetWindowLong(state.hWnd, GWL_STYLE));
  if (!IsVertical(nBar)) {
    const int height = (style & WS_HSCROLL) ? kCell : 0;
    return RECT{client.left, client.bottom, client.right, client.bottom + height};
  }
  const int width = (style & WS_VSCROLL) ? kCell : 0;
  if (state.bLeftScrollBar) return RECT{client.left - width, client.top, client.left, client.bottom};
  return RECT{client.right, client.top, client.right + width, client.bottom};
}

// The state a part is drawn in: disabled while an arrow of the bar is disabled, pressed or hover
// while it is the hot part, else normal.
int StateOfPart(const tagSkinSBState& state, int nBar, int nPart) {
  if (ArrowFlagsOf(state, nBar)) return kDisabled;
  // Carries kVertical just as nHotPart does, so the same part of the other bar does not match.
  const int code = nPart | (IsVertical(nBar) ? kVertical : 0);
  if (code == state.nHotPart) return state.bPressing ? kPressed : kHover;
  return kNormal;
}

// A rectangle along the bar from `from` to `to`, across the whole bar.
RECT Span(const RECT& bar, int nBar, int from, int to) {
  if (IsVertical(nBar)) return RECT{bar.left, from, bar.right, to};
  return RECT{from, bar.top, to, bar.bottom};
}

// The window DC with the strip selected into a memory DC beside it; screen rectangles are turned
// into window coordinates.
class StripPainter {
 public:
  // Members are initialised in the order they are declared, so m_hdc must stay declared before
  // m_hdcStrip, which is created from it.
  explicit StripPainter(const tagSkinSBState& state)
      : m_hWnd(state.hWnd), m_hdc(GetWindowDC(state.hWnd)), m_hdcStrip(CreateCompatibleDC(m_hdc)) {
    GetWindowRect(m_hWnd, &m_rcWindow);
    m_hOldStrip = SelectObject(m_hdcStrip, state.hSkinStrip);
    SetStretchBltMode(m_hdc, HALFTONE);
  }
  // The old bitmap goes back first because GDI lets a bitmap be selected into one DC at a time: a
  // later painter could not select hSkinStrip while this DC still held it.
  ~StripPainter() {
    SelectObject(m_hdcStrip, m_hOldStrip);
    DeleteDC(m_hdcStrip);
    ReleaseDC(m_hWnd, m_hdc);
  }
  StripPainter(const StripPainter&) = delete;
  StripPainter& operator=(const StripPainter&) = delete;

  bool Ready() const { return m_hdc && m_hdcStrip; }
  HDC Strip() const { return m_hdcStrip; }

  // A cell stretched over a screen rectangle.
  void Cell(int nColumn, int nRow, const RECT& rcScreen) {
    const RECT r = ToWindow(rcScreen);
    // A thumb resting against an arrow leaves a track piece of length 0, and a negative extent
    // would make StretchBlt mirror the cell; both are skipped.
    if (r.right <= r.left || r.bottom <= r.top) return;
    StretchBlt(m_hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, m_hdcStrip, nColumn * kCell, nRow * kCell,
               kCell, kCell, SRCCOPY);
  }
  void Copy(HDC hdcFrom, const RECT& rcScreen) {
    const RECT r = ToWindow(rcScreen);
    BitBlt(m_hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, hdcFrom, 0, 0, SRCCOPY);
  }
  HDC Window() const { return m_hdc; }

 private:
  RECT ToWindow(RECT r) const {
    OffsetRect(&r, -m_rcWindow.left, -m_rcWindow.top);
    return r;
  }

  HWND m_hWnd;
  HDC m_hdc;
  HDC m_hdcStrip;
  HGDIOBJ m_hOldStrip = nullptr;
  RECT m_rcWindow{};
};

// The thumb composed from its cell: caps at both ends, the middle slice repeated between them,
// and the gripper at the centre of a thumb longer than 24 pixels.
void DrawThumb(StripPainter& painter, int nBar, const RECT& rcThumb, int nState) {
  const bool vertical = IsVertical(nBar);
  const int width = rcThumb.right - rcThumb.left, height = rcThumb.bottom - rcThumb.top;
  const int length = vertical ? height : width;
  HDC hdcThumb = CreateCompatibleDC(painter.Window());
  // Made from the window DC, not from hdcThumb: a new memory DC holds a monochrome bitmap, and a
  // bitmap compatible with it would lose the colours.
  HBITMAP hbmThumb = CreateCompatibleBitmap(painter.Window(), width, height);
  if (!hdcThumb || !hbmThumb) {
    if (hbmThumb) DeleteObject(hbmThumb);
    if (hdcThumb) DeleteDC(hdcThumb);
    return;
  }
  HGDIOBJ hOld = SelectObject(hdcThumb, hbmThumb);
  PatBlt(hdcThumb, 0, 0, width, height, WHITENESS);
  const int cellY = StripRow(nBar) * kCell;
  // Copies `count` pixels of a cell from `cellOffset` along the bar to `at`.
  auto piece = [&](int at, int cellOffset, int count, int nColumn) {
    const int x0 = nColumn * kCell;
    if (vertical)
      BitBlt(hdcThumb, 0, at, kCell, count, painter.Strip(), x0, cellY + cellOffset, SRCCOPY);
    else
      BitBlt(hdcThumb, at, 0, count, kCell, painter.Strip(), x0 + cellOffset, cellY, SRCCOPY);
  };
  const int column = kColumnThumb + nState;
  // The last slice may run past the middle, so the end cap is drawn after the loop to cover the
  // excess. For a length of 30 the slices start at 4, 12 and 20 and reach 28, and the cap then
  // overwrites 26 to 30.
  for (int at = kThumbCap; at < length - kThumbCap; at += kThumbSlice) piece(at, kThumbCap, kThumbSlice, column);
  piece(0, 0, kThumbCap, column);
  piece(length - kThumbCap, kCell - kThumbCap, kThumbCap, column);
  // A thumb of 30 pixels gets its gripper cell at (30 - 16) / 2 = 7, covering 7 to 23 between the
  // caps.
  if (length > 24) piece((length - kCell) / 2, 0, kCell, kColumnGripper + nState);
  painter.Copy(hdcThumb, rcThumb);
  SelectObject(hdcThumb, hOld);
  DeleteObject(hbmThumb);
  DeleteDC(hdcThumb);
}

void DrawTrackAndThumbWith(StripPainter& painter, const tagSkinSBState& state, int nBar) {
  const tagSkinSBLayout layout = LayoutOf(state, nBar);
  const RECT& bar = layout.rcBar;
  const int thumbLength = layout.nThumbEnd - layout.nThumbStart;
  // The whole track is drawn plain for an inactive bar, a bar with a disabled arrow, or a track
  // too short for the thumb: a 40-pixel bar leaves 8 pixels of track, less than kMinThumb.
  const bool noThumb = thumbLength <= 0 || ArrowFlagsOf(state, nBar) ||
                       layout.nArrow2Start - layout.nArrow1End < thumbLength;
  const int row = StripRow(nBar);
  if (noThumb) {
    painter.Cell(kColumnTrack, row, Span(bar, nBar, layout.nArrow1End, layout.nArrow2Start));
    return;
  }
  // The track is painted around the thumb and not beneath it, and the thumb arrives in one copy,
  // so its area does not flicker while it is dragged.
  painter.Cell(kColumnTrack, row, Span(bar, nBar, layout.nArrow1End, layout.nThumbStart));
  painter.Cell(kColumnTrack, row, Span(bar, nBar, layout.nThumbEnd, layout.nArrow2Start));
  // The thumb has three state columns; kDisabled would give column 8 + 3 = 11, which is the
  // gripper.
  const int thumbState = std::min(StateOfPart(state, nBar, kThumb), static_cast<int>(kPressed));
  DrawThumb(painter, nBar, Span(bar, nBar, layout.nThumbStart, layout.nThumbEnd), thumbState);
}

}  // namespace

int64_t ScaleRounded(int64_t nNumber, int64_t nNumerator, int64_t nDenominator) {
  if (nDenominator == 0) return 0;
  const int64_t product = nNumber * nNumerator;
  // Rounding is done on magnitudes because integer division truncates towards zero: 5 / 2 becomes
  // (5 + 1) / 2 = 3, and -5 / 2 becomes -3 once the sign is put back. The product itself must fit
  // 64 bits.
  const uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
  const uint64_t divisor = nDenominator < 0 ? 0 - static_cast<uint64_t>(nDenominator) : static_cast<uint64_t>(nDenominator);
  const int64_t quotient = static_cast<int64_t>((magnitude + divisor / 2) / divisor);
  return (product < 0) != (nDenominator < 0) ? -quotient : quotient;
}

RECT ClientScreenRect(HWND hWnd) {
  RECT client{};
  GetClientRect(hWnd, &client);
  MapWindowPoints(hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

// Example: a vertical bar from 100 to 300 has its arrows end at 116 and start at 284, a track of
// 168. With nMin 0, nMax 99 and nPage 25 the thumb is 25 * 168 / 100 = 42 long, leaving 126 free.
// At nPos 30 the offset is 30 * 126 / 75, rounded to 50, so the thumb covers 166 to 208; at nPos
// 75 it ends exactly at 284.
tagSkinSBLayout LayoutOf(const tagSkinSBState& state, int nBar) {
  tagSkinSBLayout layout{};
  layout.rcBar = BarRect(state, nBar);
  const RECT& bar = layout.rcBar;
  const int start = IsVertical(nBar) ? bar.top : bar.left;
  const int end = IsVertical(nBar) ? bar.bottom : bar.right;
  layout.nArrow1End = start + kCell;
  layout.nArrow2Start = end - kCell;
  const SCROLLINFO& info = InfoOf(state, nBar);
  if (!IsActive(info)) return layout;
  const int track = end - start - 2 * kCell;
  const int64_t range = static_cast<int64_t>(info.nMax) - info.nMin + 1;
  // A thumb longer than the track is drawn as none; held to the bar's end, its sums stay in range.
  const int thumb = static_cast<int>(
      std::min<int64_t>(std::max<int64_t>(ScaleRounded(info.nPage, track, range), kMinThumb), track + kCell));
  const int free = track - thumb;
  // The divisor is the number of steps between the first and last thumb position. It is 0 when the
  // page equals the range, and ScaleRounded then answers 0.
  const int64_t offset =
      ScaleRounded(static_cast<int64_t>(info.nPos) - info.nMin, free, range - static_cast<int64_t>(info.nPage));
  // free is negative when the thumb is longer than the track; the upper bound is raised to 0
  // because std::clamp needs its bounds in order.
  layout.nThumbStart = layout.nArrow1End + static_cast<int>(std::clamp<int64_t>(offset, 0, std::max(free, 0)));
  layout.nThumbEnd = layout.nThumbStart + thumb;
  return layout;
}

bool SizeBoxRect(const tagSkinSBState& state, RECT* pRect) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(state.hWnd, GWL_STYLE));
  // The box fills the corner between the two bars, so it exists only while both style bits are
  // set. On false, pRect is left untouched.
  if ((style & (WS_HSCROLL | WS_VSCROLL)) != (WS_HSCROLL | WS_VSCROLL)) return false;
  const RECT client = ClientScreenRect(state.hWnd);
  const int left = state.bLeftScrollBar ? client.left - kCell : client.right;
  *pRect = RECT{left, client.bottom, left + kCell, client.bottom + kCell};
  return true;
}

int PartAt(const tagSkinSBState& state, int nBar, POINT ptScreen) {
  const tagSkinSBLayout layout = LayoutOf(state, nBar);
  if (!PtInRect(&layout.rcBar, ptScreen)) return kNone;
  const bool disabled = ArrowFlagsOf(state, nBar) != 0;
  const int p = Along(nBar, ptScreen);
  if (p < layout.nArrow1End) return disabled ? kNone : kArrow1;
  if (p > layout.nArrow1End || p >= layout.nThumbStart) {
    if (p < layout.nThumbStart) return disabled ? kNone : kTrackBefore;
    // The thumb's end coordinate still counts as thumb. The tests against 0 and for a start below
    // the end keep out a bar without a thumb, whose start and end are both 0.
    if (layout.nThumbStart <= p && p <= layout.nThumbEnd && 0 < layout.nThumbStart &&
        layout.nThumbStart < layout.nThumbEnd)
      return kThumb;
  }
  if (p > layout.nThumbEnd) {
    if (p < layout.nArrow2Start) return kTrackAfter;
    return disabled ? kNone : kArrow2;
  }
  return p >= layout.nArrow2Start && !disabled ? kArrow2 : kNone;
}

void DrawBar(const tagSkinSBState& state, int nBar) {
  // CallWithoutBars clears these style bits for the length of its call, so a redraw asked for
  // meanwhile draws nothing.
  if (!(GetWindowLong(state.hWnd, GWL_STYLE) & StyleBitOf(nBar))) return;
  StripPainter painter(state);
  if (!painter.Ready()) return;
  const tagSkinSBLayout layout = LayoutOf(state, nBar);
  const RECT& bar = layout.rcBar;
  const int barStart = IsVertical(nBar) ? bar.top : bar.left;
  const int barEnd = IsVertical(nBar) ? bar.bottom : bar.right;
  const int row = StripRow(nBar);
  painter.Cell(StateOfPart(state, nBar, kArrow1), row, Span(bar, nBar, barStart, layout.nArrow1End));
  painter.Cell(kColumnArrow2 + StateOfPart(state, nBar, kArrow2), row, Span(bar, nBar, layout.nArrow2Start, barEnd));
  DrawTrackAndThumbWith(painter, state, nBar);
}

// Leaves the arrow cells as they are on screen, unlike DrawBar.
void DrawTrackAndThumb(const tagSkinSBState& state, int nBar) {
  if (!(GetWindowLong(state.hWnd, GWL_STYLE) & StyleBitOf(nBar))) return;
  StripPainter painter(state);
  if (painter.Ready()) DrawTrackAndThumbWith(painter, state, nBar);
}

void DrawSizeBox(const tagSkinSBState& state) {
  RECT box{};
  if (!SizeBoxRect(state, &box)) return;
  StripPainter painter(state);
  if (painter.Ready()) painter.Cell(state.bLeftScrollBar ? 1 : 0, kStripRowSizeBox, box);
}

}  // namespace skinsb
