// Scroll bars: the standard bars of windows with WS_HSCROLL/WS_VSCROLL, SCROLLBAR controls,
// the scroll-bar functions and scrolling a window's pixels.
//
// The eight scroll-bar functions reach their work through one process-wide table. A library
// may put its own entries in (PlatformSwapScrollFunctions) and hand the previous ones back
// when it goes; its entries call the previous ones for the windows they leave alone. The
// layer's own controls call these functions too, so a replacement sees their calls as well.
#pragma once

#include "win/types.h"

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

// WM_HSCROLL/WM_VSCROLL request codes.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT

// SCROLLBAR control styles.
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBS_TOPALIGN 0x0002L
#define SBS_LEFTALIGN 0x0002L
#define SBS_BOTTOMALIGN 0x0004L
#define SBS_RIGHTALIGN 0x0004L
#define SBS_SIZEBOX 0x0008L

// SCROLLBAR control messages.
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

// ScrollWindowEx
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
static_assert(sizeof(SCROLLINFO) == 28);

// The process-wide table behind the eight scroll-bar functions.
struct PLATFORM_SCROLL_FUNCTIONS {
  int(WINAPI* setScrollInfo)(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
  BOOL(WINAPI* getScrollInfo)(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
  int(WINAPI* setScrollPos)(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
  int(WINAPI* getScrollPos)(HWND hWnd, int nBar);
  BOOL(WINAPI* setScrollRange)(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
  BOOL(WINAPI* getScrollRange)(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
  BOOL(WINAPI* showScrollBar)(HWND hWnd, int wBar, BOOL bShow);
  BOOL(WINAPI* enableScrollBar)(HWND hWnd, UINT wSBflags, UINT wArrows);
};

extern "C" {

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int WINAPI GetScrollPos(HWND hWnd, int nBar);
BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

// Puts `replacement` in the table (every entry must be set) and, with `previous`, gives back
// the entries it replaced; a null replacement only reads the table. FALSE with
// ERROR_INVALID_PARAMETER for an entry left null.
BOOL WINAPI PlatformSwapScrollFunctions(const PLATFORM_SCROLL_FUNCTIONS* replacement,
                                        PLATFORM_SCROLL_FUNCTIONS* previous);

// Moves the client area's pixels (children too with SW_SCROLLCHILDREN) and, with
// SW_INVALIDATE, invalidates what was uncovered (erased with SW_ERASE).
BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect);
int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                          LPRECT prcUpdate, UINT flags);

}  // extern "C"
