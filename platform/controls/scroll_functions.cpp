// The eight scroll-bar functions: one process-wide table that a library may swap, and the
// entries it starts with. Those keep the standard bars' state on the window and hand SB_CTL
// to the SCROLLBAR control as its SBM_ messages.
#include "scroll_bars.h"

#include <mutex>

namespace pf::controls {
namespace {

// The exported functions copy the current table under its lock and call the chosen entry once the
// lock is released, so an entry may itself call scroll functions or swap the table without
// deadlock. The default entries first divert SB_CTL to the control's window, then check the bar
// and look up the window's shared state. A change is written to that state first, the window style
// follows where the range or page was set, and drawing comes last. Failures are reported through
// the return value and, for the standard bars, the last error.
bool isStandardBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// The standard bars named by a ShowScrollBar or EnableScrollBar argument.
bool barsOf(int which, bool* horz, bool* vert) {
  *horz = which == SB_HORZ || which == SB_BOTH;
  *vert = which == SB_VERT || which == SB_BOTH;
  return *horz || *vert;
}

// Callers must have dealt with SB_CTL already: it is refused here like SB_BOTH, since only SB_HORZ
// and SB_VERT name one standard bar. A null result comes with the last error set, so callers just
// return their own failure value.
std::shared_ptr<ScrollBars> standardBars(HWND hwnd, int bar) {
  if (!isStandardBar(bar)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bars = scrollBarsOf(hwnd);
  if (!bars) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return bars;
}

// Null is refused along with a wrong cbSize, before the rest of the record is read.
bool validInfo(LPCSCROLLINFO info) {
  // The size without nTrackPos is the older form of the record.
  if (info && (info->cbSize == sizeof(SCROLLINFO) || info->cbSize == sizeof(SCROLLINFO) - sizeof(int))) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

BOOL WINAPI defaultShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  if (wBar == SB_CTL) {
    ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  bool horz = false, vert = false;
  if (!barsOf(wBar, &horz, &vert)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // SB_BOTH gives both style bits, a single bar just its own, so hiding one bar leaves the other's
  // bit as it was.
  const DWORD bits = (horz ? WS_HSCROLL : 0) | (vert ? WS_VSCROLL : 0);
  const DWORD style = static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE));
  const DWORD wanted = bShow ? (style | bits) : (style & ~bits);
  // An unchanged style skips the frame work. This matters because followScrollability comes here
  // on each range or page update, mostly with nothing to change.
  if (wanted != style) {
    SetWindowLong(hWnd, GWL_STYLE, static_cast<LONG>(wanted));
    // The style alone does not resize the client area; SWP_FRAMECHANGED has the frame
    // recalculated, and the other flags keep position, size, z-order and activation.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

BOOL WINAPI defaultEnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  if (wSBflags == SB_CTL) return static_cast<BOOL>(SendMessage(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
  bool horz = false, vert = false;
  if (!barsOf(static_cast<int>(wSBflags), &horz, &vert)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto bars = scrollBarsOf(hWnd);
  if (!bars) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // TRUE means that at least one named bar changed. With SB_BOTH and ESB_DISABLE_BOTH, where the
  // horizontal bar is already disabled, only the vertical one is stored and redrawn and the result
  // is TRUE; the same call again gives FALSE.
  bool changed = false;
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (!(bar == SB_HORZ ? horz : vert)) continue;
    UINT& flags = bars->bars[bar].disabledArrows;
    const UINT wanted = wArrows & ESB_DISABLE_BOTH;
    if (flags == wanted) continue;
    flags = wanted;
    changed = true;
    redrawScrollBar(hWnd, bar);
  }
  return changed ? TRUE : FALSE;
}

// A standard bar shows while it scrolls; with SIF_DISABLENOSCROLL one that cannot scroll
// stays shown with both arrows disabled.
void followScrollability(HWND hwnd, int bar, ScrollBar& state, UINT mask) {
  // A position-only update cannot alter whether the bar scrolls, so SetScrollPos neither shows a
  // hidden bar nor touches its arrows.
  if (!(mask & (SIF_RANGE | SIF_PAGE))) return;
  const bool scrolls = scrollable(state.min, state.max, state.page);
  if (mask & SIF_DISABLENOSCROLL) {
    state.disabledArrows = scrolls ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
    defaultShowScrollBar(hwnd, bar, TRUE);
  } else {
    defaultShowScrollBar(hwnd, bar, scrolls);
  }
}

int WINAPI defaultSetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  if (nBar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
  if (!validInfo(lpsi)) return 0;
  auto bars = standardBars(hwnd, nBar);
  if (!bars) return 0;
  // The reference points into the record that bars shares ownership of, so bars must stay in scope
  // while the style change below sends messages to the window.
  ScrollBar& state = bars->bars[nBar];
  const int pos = applyScrollInfo(state, *lpsi);
  // This reads the new range and page, so it must come after applyScrollInfo; it precedes the
  // redraw so that the bar is drawn in its final frame.
  followScrollability(hwnd, nBar, state, lpsi->fMask);
  if (redraw) redrawScrollBar(hwnd, nBar);
  return pos;
}

BOOL WINAPI defaultGetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (nBar == SB_CTL) return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
  if (!validInfo(lpsi)) return FALSE;
  auto bars = standardBars(hwnd, nBar);
  if (!bars) return FALSE;
  readScrollInfo(bars->bars[nBar], lpsi);
  // A mask that asks for none of the SIF_ALL values, such as SIF_DISABLENOSCROLL alone, yields
  // FALSE.
  return (lpsi->fMask & SIF_ALL) ? TRUE : FALSE;
}

int WINAPI defaultSetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  if (nBar == SB_CTL) return static_cast<int>(SendMessage(hWnd, SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw));
  auto bars = standardBars(hWnd, nBar);
  if (!bars) return 0;
  // Saved first, because the set below overwrites it and the caller is owed the old position.
  const int previous = bars->bars[nBar].pos;
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
  // This calls the default entry directly, not the exported SetScrollInfo, so a library that
  // replaced only setScrollInfo does not see this update.
  defaultSetScrollInfo(hWnd, nBar, &info, bRedraw);
  return previous;
}

int WINAPI defaultGetScrollPos(HWND hWnd, int nBar) {
  if (nBar == SB_CTL) return static_cast<int>(SendMessage(hWnd, SBM_GETPOS, 0, 0));
  auto bars = standardBars(hWnd, nBar);
  // A result of 0 can be a real position or a failure; only the last error tells them apart.
  return bars ? bars->bars[nBar].pos : 0;
}

BOOL WINAPI defaultSetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (nBar == SB_CTL) {
    SendMessage(hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
    return TRUE;
  }
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  // The bar is checked here because the 0 that defaultSetScrollInfo returns on failure could
  // equally be a position.
  if (!standardBars(hWnd, nBar)) return FALSE;
  defaultSetScrollInfo(hWnd, nBar, &info, bRedraw);
  return TRUE;
}

BOOL WINAPI defaultGetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  // Both pointers are required, for SB_CTL too, although the control itself would skip a null one.
  if (!lpMinPos || !lpMaxPos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (nBar == SB_CTL) {
    SendMessage(hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
    return TRUE;
  }
  auto bars = standardBars(hWnd, nBar);
  if (!bars) return FALSE;
  *lpMinPos = bars->bars[nBar].min;
  *lpMaxPos = bars->bars[nBar].max;
  return TRUE;
}

// The mutex guards entries as a whole. The initial entries are given by position, so their order
// has to match the fields of PLATFORM_SCROLL_FUNCTIONS.
struct Table {
  std::mutex mutex;
  PLATFORM_SCROLL_FUNCTIONS entries{defaultSetScrollInfo,  defaultGetScrollInfo,  defaultSetScrollPos,
                                    defaultGetScrollPos,   defaultSetScrollRange, defaultGetScrollRange,
                                    defaultShowScrollBar,  defaultEnableScrollBar};
};

// Built on first use and not deleted, so the table can be reached from other static initialisers
// and during process exit.
Table& table() {
  static auto* t = new Table;
  return *t;
}

// Returns a copy, so a swap cannot change a call already under way. Equally, a replaced function
// may still be running after the swap has returned.
PLATFORM_SCROLL_FUNCTIONS current() {
  std::lock_guard<std::mutex> lock(table().mutex);
  return table().entries;
}

// The exported functions call entries without a null check, so a table with even one gap must be
// refused.
bool complete(const PLATFORM_SCROLL_FUNCTIONS& f) {
  return f.setScrollInfo && f.getScrollInfo && f.setScrollPos && f.getScrollPos && f.setScrollRange &&
         f.getScrollRange && f.showScrollBar && f.enableScrollBar;
}

}  // namespace
}  // namespace pf::controls

using pf::controls::current;

extern "C" {

// A null replacement only reads the table, and previous may be null when the old entries are not
// wanted. A refused replacement leaves both the table and previous untouched.
BOOL WINAPI PlatformSwapScrollFunctions(const PLATFORM_SCROLL_FUNCTIONS* replacement,
                                        PLATFORM_SCROLL_FUNCTIONS* previous) {
  if (replacement && !pf::controls::complete(*replacement)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& t = pf::controls::table();
  // One lock covers both the read and the write, so no other swap can slip between them and be
  // missing from previous.
  std::lock_guard<std::mutex> lock(t.mutex);
  if (previous) *previous = t.entries;
  if (replacement) t.entries = *replacement;
  return TRUE;
}

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  return current().setScrollInfo(hwnd, nBar, lpsi, redraw);
}
BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) { return current().getScrollInfo(hwnd, nBar, lpsi); }
int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  return current().setScrollPos(hWnd, nBar, nPos, bRedraw);
}
int WINAPI GetScrollPos(HWND hWnd, int nBar) { return current().getScrollPos(hWnd, nBar); }
BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  return current().setScrollRange(hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}
BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  return current().getScrollRange(hWnd, nBar, lpMinPos, lpMaxPos);
}
BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) { return current().showScrollBar(hWnd, wBar, bShow); }
BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  return current().enableScrollBar(hWnd, wSBflags, wArrows);
}

}  // extern "C"
