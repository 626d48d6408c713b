// The skinned scroll bar: a window's standard bars replaced by bars drawn from a strip of 16-pixel
// skin cells in its non-client area. The engine keeps the scroll state of every skinned window,
// and Chromeset redirects the eight scroll-bar functions of the process to it for those windows,
// so the window's own code and the system's controls read and write that state unknowingly.
#pragma once

#include "BitImage.h"
#include "SkinRenderManager.h"

#include <afxwin.h>

// The window property holding a skinned window's state.
#define SKINSB_PROPERTY "PROP_SkinSB"

// The engine's state of one skinned window, zero-filled when made.
struct tagSkinSBState {
  HWND hWnd;
  DWORD dwArrowDisable;  // bits 0-1 the horizontal bar's ESB_DISABLE_ flags, bits 2-3 the vertical bar's
  SCROLLINFO Horz;
  SCROLLINFO Vert;
  WNDPROC pfnOldProc;
  BOOL bLeftScrollBar;     // the vertical bar stands left of the client area
  BOOL bPreventStyle;      // the engine itself has cleared the scroll-bar style bits
  BOOL bLeaveTracking;     // non-client mouse-leave tracking is armed
  BOOL bPressing;          // a part is pressed and the mouse captured
  BOOL bRichEdit;          // the window is a rich edit, which tracks its thumb by SB_THUMBPOSITION
  int nPressedPart;
  int nTrackThumbPos;
  int nDragOffset;         // cursor minus thumb start at the press
  DWORD dwRepeatMessage;   // low word WM_HSCROLL or WM_VSCROLL, high word the SB_ code repeated
  int nHotPart;            // the part shown hovered or pressed
  HBITMAP hSkinStrip;
};

// One bar's layout in screen coordinates; a bar without a thumb has thumb start and end 0.
struct tagSkinSBLayout {
  RECT rcBar;
  int nArrow1End;
  int nArrow2Start;
  int nThumbStart;
  int nThumbEnd;
};

class CSkinScrollBarAttribute {
 public:
  CSkinScrollBarAttribute();
  virtual ~CSkinScrollBarAttribute();

  bool Initialization(CSkinRenderManager* pSkinRenderManager);

  CBitImage m_SkinImage;  // the 256 x 48 strip of cells
};

class CSkinScrollBar {
 public:
  virtual ~CSkinScrollBar();

  // Skins the window's bars with the strip of the skin.
  bool InitScroolBar(CWnd* pWnd);

  static CSkinScrollBarAttribute m_SkinAttribute;
};

extern "C" {

BOOL WINAPI SkinSB_Init(HWND hWnd, HBITMAP hSkinStrip);
BOOL WINAPI SkinSB_Uninit(HWND hWnd);
BOOL WINAPI SkinSB_IsValid(HWND hWnd);
LRESULT CALLBACK SkinSB_WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

int WINAPI SkinSB_SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL bRedraw);
BOOL WINAPI SkinSB_GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi);
int WINAPI SkinSB_SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int WINAPI SkinSB_GetScrollPos(HWND hWnd, int nBar);
BOOL WINAPI SkinSB_SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL WINAPI SkinSB_GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
BOOL WINAPI SkinSB_ShowScrollBar(HWND hWnd, int nBar, BOOL bShow);
BOOL WINAPI SkinSB_EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

// The process's scroll-bar functions while Chromeset is loaded: skinned windows go to the
// engine, every other window to the system's function.
int WINAPI HookSetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL bRedraw);
BOOL WINAPI HookGetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi);
int WINAPI HookSetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int WINAPI HookGetScrollPos(HWND hWnd, int nBar);
BOOL WINAPI HookSetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL WINAPI HookGetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
BOOL WINAPI HookShowScrollBar(HWND hWnd, int nBar, BOOL bShow);
BOOL WINAPI HookEnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

}  // extern "C"

// Installs the eight redirections into the process's scroll table, one function at a time
// (SetScrollPos, GetScrollPos, SetScrollInfo, GetScrollInfo, ShowScrollBar, SetScrollRange,
// GetScrollRange, EnableScrollBar), and removes them in the same order.
void InstallScrollRedirection();
void RemoveScrollRedirection();
