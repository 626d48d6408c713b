// Shared between the parts of the scroll bars: the state of a bar, its layout along its axis,
// drawing in the system look, and the tracking of a press.
#pragma once

#include <windows.h>

#include "pf/user.h"

#include <memory>

namespace pf::controls {

// One bar: what SCROLLINFO carries, its disabled arrows and what a press is doing to it.
struct ScrollBar {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabledArrows = 0;  // ESB_DISABLE_LTUP | ESB_DISABLE_RTDN
  bool tracking = false;    // the thumb is dragged: trackPos is where it is drawn
  int pressedPart = 0;      // a ScrollPart drawn pushed while the mouse holds it
};

// The bars of one window, by SB_HORZ, SB_VERT and SB_CTL.
struct ScrollBars {
  ScrollBar bars[3];
};

// A window's bars, made on first use: the standard bars start with the range 0-100, a
// SCROLLBAR control with an empty range. Null for a window that is not there.
std::shared_ptr<ScrollBars> scrollBarsOf(HWND hwnd);

enum ScrollPart { kNoPart = 0, kFirstArrow, kPageBefore, kThumb, kPageAfter, kSecondArrow };

// A bar laid out along its axis, in the coordinates of `rect`.
struct ScrollLayout {
  RECT rect{};
  bool vertical = false;
  int start = 0;        // where the bar begins along its axis
  int end = 0;          // and ends
  int arrow = 0;        // length of each arrow button
  int thumbStart = 0;   // along the axis; thumbEnd == thumbStart when there is no thumb
  int thumbEnd = 0;
  bool hasThumb() const { return thumbEnd > thumbStart; }
  int trackStart() const { return start + arrow; }
  int trackEnd() const { return end - arrow; }
};

// Whether a bar with this information scrolls at all: its range is more than a page.
bool scrollable(int min, int max, UINT page);
ScrollLayout layoutScrollBar(const RECT& rect, bool vertical, const SCROLLINFO& info, UINT disabledArrows);
ScrollPart scrollPartAt(const ScrollLayout& layout, POINT p);
// The position the thumb stands for when its leading edge is at `thumbStart`.
int positionForThumb(const ScrollLayout& layout, const SCROLLINFO& info, int thumbStart);

// Applies a SCROLLINFO with Windows' clamping: the range's max is at least its min, the page
// at most the range, the position within min .. max - (page - 1). Returns the new position.
int applyScrollInfo(ScrollBar& bar, const SCROLLINFO& info);
void readScrollInfo(const ScrollBar& bar, SCROLLINFO* info);
// What the bar shows: the information through the scroll functions, the thumb where a drag
// holds it.
SCROLLINFO shownScrollInfo(HWND hwnd, int bar);

// Draws a bar into `hdc` at `rect` (of the DC's coordinates); `track` paints the track.
void drawScrollBar(HDC hdc, const RECT& rect, bool vertical, const SCROLLINFO& info, const ScrollBar& state,
                   bool enabled, HBRUSH track);

// Where a bar is on the screen: a SCROLLBAR control's client area, or a standard bar in the
// non-client area (empty when the window lacks that bar).
RECT scrollBarScreenRect(HWND hwnd, int bar);
bool scrollBarVertical(HWND hwnd, int bar);
// Paints a SCROLLBAR control into `hdc`, its track in the brush its parent gives for
// WM_CTLCOLORSCROLLBAR.
void paintScrollBarControl(HWND hwnd, HDC hdc);
// Draws a bar now: a control's client area or a window's standard bar.
void redrawScrollBar(HWND hwnd, int bar);

// Follows a press of the left button at `screen` on a bar until it comes up: arrows and the
// track send their request at once and again while held (after 400 ms, then every 50 ms, on
// the layer's clock), the thumb sends SB_THUMBTRACK as it moves and SB_THUMBPOSITION where it
// is let go; SB_ENDSCROLL ends every press.
void trackScrollBar(HWND hwnd, int bar, POINT screen);


}  // namespace pf::controls
