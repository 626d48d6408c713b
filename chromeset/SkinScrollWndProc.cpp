// The window procedure of a skinned window: the frame computed and painted without the system
// bars, the skinned bars drawn after it, hovered, pressed, repeated on timers and tracked, and
// the window told by its usual WM_HSCROLL/WM_VSCROLL messages.
#include "SkinScrollEngine.h"

#include <algorithm>
#include <cstdint>

using namespace skinsb;

namespace {

// The point packed into a message parameter or a message position.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

int BarOfHit(WPARAM hit) { return hit == HTVSCROLL ? SB_VERT : SB_HORZ; }
// kNone also maps to SB_HORZ, so a caller must test for kNone where the difference matters, as
// SetHotPart does.
int BarOfPart(int nPart) { return (nPart & kVertical) ? SB_VERT : SB_HORZ; }
int BarBit(int nBar) { return nBar == SB_VERT ? kVertical : 0; }
UINT ScrollMessageOf(int nBar) { return nBar == SB_VERT ? WM_VSCROLL : WM_HSCROLL; }

LRESULT CallPrevious(const tagSkinSBState& state, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProc(state.pfnOldProc, state.hWnd, message, wParam, lParam);
}

// Runs the previous procedure with both scroll-bar style bits cleared, so it neither makes room
// for the system bars nor paints them.
LRESULT CallWithoutBars(tagSkinSBState& state, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hWnd = state.hWnd;
  const LONG style = GetWindowLong(hWnd, GWL_STYLE);
  // SetWindowLong sends WM_STYLECHANGED before it returns, and OnStyleChanged drops that message
  // while this flag is set. The flag must therefore cover both the clearing and the restoring
  // call.
  state.bPreventStyle = TRUE;
  SetWindowLong(hWnd, GWL_STYLE, style & ~static_cast<LONG>(WS_HSCROLL | WS_VSCROLL));
  const LRESULT result = CallWindowProc(state.pfnOldProc, hWnd, message, wParam, lParam);
  SetWindowLong(hWnd, GWL_STYLE, style);
  state.bPreventStyle = FALSE;
  return result;
}

void RedrawPart(const tagSkinSBState& state, int nPart) {
  if (nPart) DrawBar(state, BarOfPart(nPart));
}

// Stores the new part before drawing, since DrawBar reads nHotPart. One DrawBar repaints a whole
// bar, so moving from arrow to thumb of the same bar needs one redraw. The second is for a change
// of bar, or for a start from kNone, which BarOfPart would take for the horizontal bar and so skip
// the drawing.
void SetHotPart(tagSkinSBState& state, int nPart) {
  if (nPart == state.nHotPart) return;
  const int previous = state.nHotPart;
  state.nHotPart = nPart;
  RedrawPart(state, previous);
  if (BarOfPart(previous) != BarOfPart(nPart) || !previous) RedrawPart(state, nPart);
}

void SendScroll(HWND hWnd, int nBar, int nCode, int nPos = 0) {
  // The message has 16 bits for the position, so 70000 arrives as 4464; TrackThumb keeps the full
  // value in nTrackPos. The zero lParam is what a window's own standard bars send, as opposed to a
  // scroll-bar control.
  SendMessage(hWnd, ScrollMessageOf(nBar), MAKEWPARAM(nCode, static_cast<WORD>(nPos)), 0);
}

// The bars and the box are tested before the previous procedure is asked, because it works with
// the window's frame and knows nothing of the skinned layout. The hit code returned here becomes
// the wParam of the non-client mouse messages handled below.
LRESULT OnNcHitTest(tagSkinSBState& state, WPARAM wParam, LPARAM lParam) {
  const POINT pt = PointOf(lParam);
  const RECT vert = LayoutOf(state, SB_VERT).rcBar, horz = LayoutOf(state, SB_HORZ).rcBar;
  RECT box{};
  if (PtInRect(&vert, pt)) return HTVSCROLL;
  if (PtInRect(&horz, pt)) return HTHSCROLL;
  if (SizeBoxRect(state, &box) && PtInRect(&box, pt)) return HTGROWBOX;
  return CallPrevious(state, WM_NCHITTEST, wParam, lParam);
}

LRESULT OnNcCalcSize(tagSkinSBState& state, WPARAM wParam, LPARAM lParam) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(state.hWnd, GWL_STYLE));
  const LRESULT result = CallWithoutBars(state, WM_NCCALCSIZE, wParam, lParam);
  // With a nonzero wParam the rectangle is the first of NCCALCSIZE_PARAMS, otherwise lParam points
  // at the rectangle itself. After the previous procedure has run it holds the client area without
  // system bars.
  RECT* client = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
  if (!client) return result;
  // Room is taken only if some client area remains: a height of 20 becomes 4, a height of 16 stays
  // 16.
  if ((style & WS_HSCROLL) && client->bottom - client->top > kCell) client->bottom -= kCell;
  if ((style & WS_VSCROLL) && client->right - client->left > kCell) {
    if (state.bLeftScrollBar)
      client->left += kCell;
    else
      client->right -= kCell;
  }
  return result;
}

LRESULT OnNcPaint(tagSkinSBState& state, WPARAM wParam, LPARAM lParam) {
  const HWND hWnd = state.hWnd;
  if (!IsWindowVisible(hWnd)) return 0;
  const bool bars = (GetWindowLong(hWnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
  const LRESULT result = bars ? CallWithoutBars(state, WM_NCPAINT, wParam, lParam)
                              : CallPrevious(state, WM_NCPAINT, wParam, lParam);
  // The previous procedure can run code that destroys the window and with it the state, so the
  // state is looked up again by the saved handle before the bars are drawn over the finished
  // frame.
  tagSkinSBState* still = StateOf(hWnd);
  if (!still) return result;
  DrawBar(*still, SB_VERT);
  DrawBar(*still, SB_HORZ);
  DrawSizeBox(*still);
  return result;
}

LRESULT OnStyleChanged(tagSkinSBState& state, WPARAM wParam, LPARAM lParam) {
  // These are the engine's own temporary changes in CallWithoutBars, which the window must not see
  // as real ones.
  if (state.bPreventStyle) return 0;
  if (wParam == static_cast<WPARAM>(GWL_EXSTYLE) && lParam) {
    const BOOL left = (reinterpret_cast<const STYLESTRUCT*>(lParam)->styleNew & WS_EX_LEFTSCROLLBAR) != 0;
    if (left != state.bLeftScrollBar) {
      state.bLeftScrollBar = left;
      // The side of the vertical bar decides which client edge OnNcCalcSize moves, so the frame
      // has to be computed anew.
      RecalcFrame(state.hWnd);
    }
  }
  return CallPrevious(state, WM_STYLECHANGED, wParam, lParam);
}

LRESULT OnNcMouseMove(tagSkinSBState& state, WPARAM wParam, LPARAM lParam) {
  // Leave tracking ends with each WM_NCMOUSELEAVE, so it is armed again at the next move; if
  // TrackMouseEvent fails, the flag stays FALSE and the next move tries again.
  if (!state.bLeaveTracking && !state.bPressing) {
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, state.hWnd, 0};
    state.bLeaveTracking = TrackMouseEvent(&tme);
  }
  if (wParam == HTHSCROLL || wParam == HTVSCROLL) {
    const int nBar = BarOfHit(wParam);
    if (!IsActive(InfoOf(state, nBar))) return 0;
    const int part = PartAt(state, nBar, PointOf(lParam));
    if (!part) return 0;
    SetHotPart(state, part | BarBit(nBar));
  } else if (wParam == HTGROWBOX) {
    SetHotPart(state, kNone);
  }
  return CallPrevious(state, WM_NCMOUSEMOVE, wParam, lParam);
}

LRESULT OnNcMouseLeave(tagSkinSBState& state, WPARAM wParam, LPARAM lParam) {
  state.bLeaveTracking = FALSE;
  // During a press OnMouseMove decides the hot part, so leaving the non-client area must not clear
  // it.
  if (!state.bPressing) SetHotPart(state, kNone);
  return CallPrevious(state, WM_NCMOUSELEAVE, wParam, lParam);
}

// The same codes serve both bars, since SB_LINELEFT and SB_PAGELEFT have the values of SB_LINEUP
// and SB_PAGEUP, and likewise for the opposite direction.
int PageOrLineCode(int nPart) {
  switch (nPart & kPartMask) {
    case kArrow1: return SB_LINEUP;
    case kArrow2: return SB_LINEDOWN;
    case kTrackBefore: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
  }
}

// A press on a bar is not passed on, because the default handling would run the system's own
// scroll tracking. The state is set before DrawBar so that the part appears pressed, and the
// capture brings later moves and the release as client mouse messages.
LRESULT OnNcLButtonDown(tagSkinSBState& state, WPARAM wParam, LPARAM lParam) {
  if (wParam != HTHSCROLL && wParam != HTVSCROLL) return CallPrevious(state, WM_NCLBUTTONDOWN, wParam, lParam);
  const int nBar = BarOfHit(wParam);
  SCROLLINFO& si = InfoOf(state, nBar);
  if (!IsActive(si)) return 0;
  const POINT pt = PointOf(lParam);
  const int part = PartAt(state, nBar, pt);
  if (!part) return 0;
  const HWND hWnd = state.hWnd;
  state.nHotPart = state.nPressedPart = part | BarBit(nBar);
  state.bPressing = TRUE;
  DrawBar(state, nBar);
  SetCapture(hWnd);
  if (part == kThumb) {
    si.nTrackPos = si.nPos;
    state.nTrackThumbPos = si.nPos;
    // A press at 180 on a thumb starting at 166 stores 14, so the thumb keeps its place under the
    // cursor instead of jumping to it.
    state.nDragOffset = Along(nBar, pt) - LayoutOf(state, nBar).nThumbStart;
    return 0;
  }
  const int code = PageOrLineCode(part);
  state.dwRepeatMessage = MAKELONG(ScrollMessageOf(nBar), code);
  // The window's handler may destroy the window, so the state is not used after this call.
  SendScroll(hWnd, nBar, code);
  SetTimer(hWnd, kTimerDelay, kDelayMs, nullptr);
  return 0;
}

// The thumb follows the cursor: the position for where the thumb would start, told to the window
// whenever it differs from the stored one.
void TrackThumb(tagSkinSBState& state, POINT ptScreen) {
  const int nBar = BarOfPart(state.nPressedPart);
  SCROLLINFO& si = InfoOf(state, nBar);
  const tagSkinSBLayout layout = LayoutOf(state, nBar);
  const int thumb = layout.nThumbEnd - layout.nThumbStart;
  // Example: with the first arrow ending at 116, the second starting at 284, a thumb of 42 and a
  // drag offset of 14, a cursor at 193 gives moved = 63 of 126 free pixels. For a range of 0 to 99
  // and a page of 25 there are 75 steps, so the position is 63 * 75 / 126 = 37.5, rounded to 38.
  const int moved = std::max(Along(nBar, ptScreen) - state.nDragOffset - layout.nArrow1End, 0);
  const int free = (layout.nArrow2Start - layout.nArrow1End) - thumb;
  if (free <= 0) return;  // the thumb fills the track: there is nowhere to move it
  const int64_t range = static_cast<int64_t>(si.nMax) - si.nMin;
  int pos = si.nMin;
  if (range >= 0) {
    const int64_t starts = range + 1 - si.nPage;  // the positions the thumb can start at
    pos = static_cast<int>(
        std::clamp<int64_t>(si.nMin + ScaleRounded(std::min(moved, free), starts, free), si.nMin, si.nMax));
  }
  if (pos == si.nPos) return;
  // nPos is not written here: the layout comes from nPos, so the thumb moves once the window
  // answers the message by setting its position.
  si.nTrackPos = state.nTrackThumbPos = pos;
  SendScroll(state.hWnd, nBar, state.bRichEdit ? SB_THUMBPOSITION : SB_THUMBTRACK, pos);
}

LRESULT OnMouseMove(tagSkinSBState& state, WPARAM wParam, LPARAM lParam) {
  if (!state.bPressing || !(wParam & MK_LBUTTON)) return CallPrevious(state, WM_MOUSEMOVE, wParam, lParam);
  POINT pt = PointOf(lParam);
  ClientToScreen(state.hWnd, &pt);
  if ((state.nPressedPart & kPartMask) == kThumb) {
    TrackThumb(state, pt);
    return 0;
  }
  const LRESULT hit = SendMessage(state.hWnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  int under = kNone;
  if (hit == HTHSCROLL || hit == HTVSCROLL) {
    const int nBar = BarOfHit(static_cast<WPARAM>(hit));
    if (const int part = PartAt(state, nBar, pt)) under = part | BarBit(nBar);
  }
  // An arrow or track part shows pressed only while the cursor is over it. Sliding off sets kNone,
  // which makes OnTimer pause the repeats, and sliding back resumes them.
  SetHotPart(state, under == state.nPressedPart ? state.nPressedPart : kNone);
  return 0;
}

LRESULT OnLButtonUp(tagSkinSBState& state, WPARAM wParam, LPARAM lParam) {
  if (!state.nPressedPart) return CallPrevious(state, WM_LBUTTONUP, wParam, lParam);
  const HWND hWnd = state.hWnd;
  const int pressed = state.nPressedPart;
  const int nBar = BarOfPart(pressed);
  ReleaseCapture();
  if ((pressed & kPartMask) == kThumb) {
    SendScroll(hWnd, nBar, SB_THUMBPOSITION, state.nTrackThumbPos);
    SendScroll(hWnd, nBar, SB_ENDSCROLL);
  } else {
    // A release within the first 400 ms leaves kTimerDelay running. It then starts kTimerRepeat,
    // whose first tick finds no pressed part and stops it.
    KillTimer(hWnd, kTimerRepeat);
    SendScroll(hWnd, nBar, SB_ENDSCROLL);
  }
  // The scroll messages may have destroyed the window, so the state is fetched again before it is
  // reset.
  tagSkinSBState* still = StateOf(hWnd);
  if (!still) return 0;
  // A dragged thumb stays hot wherever the cursor goes, so the part now under the cursor is found
  // afresh; for the other parts OnMouseMove has kept nHotPart up to date.
  if ((pressed & kPartMask) == kThumb) {
    POINT pt{};
    GetCursorPos(&pt);
    const int part = PartAt(*still, nBar, pt);
    still->nHotPart = part ? part | BarBit(nBar) : kNone;
  }
  still->nDragOffset = 0;
  still->dwRepeatMessage = 0;
  still->nPressedPart = kNone;
  still->bPressing = FALSE;
  still->nTrackThumbPos = 0;
  // Drawn after bPressing is cleared, so a part still under the cursor changes from pressed to
  // hover.
  DrawBar(*still, nBar);
  return 0;
}

LRESULT OnTimer(tagSkinSBState& state, WPARAM wParam, LPARAM lParam) {
  const HWND hWnd = state.hWnd;
  if (wParam == kTimerDelay) {
    KillTimer(hWnd, kTimerDelay);
    SetTimer(hWnd, kTimerRepeat, kRepeatMs, nullptr);
    return 0;
  }
  if (wParam != kTimerRepeat) return CallPrevious(state, WM_TIMER, wParam, lParam);
  if (!state.nPressedPart) {
    KillTimer(hWnd, kTimerRepeat);
    return 0;
  }
  if (state.nHotPart != state.nPressedPart) return 0;
  const int nBar = BarOfPart(state.nPressedPart);
  const int code = HIWORD(state.dwRepeatMessage);
  if (code == SB_LINEUP || code == SB_LINEDOWN) {
    SendScroll(hWnd, nBar, code);
    return 0;
  }
  const DWORD pos = GetMessagePos();
  // The message position is in screen coordinates, as the layout is.
  const POINT pt = PointOf(static_cast<LPARAM>(pos));
  const tagSkinSBLayout layout = LayoutOf(state, nBar);
  const int p = Along(nBar, pt);
  // Paging ends when the thumb reaches the cursor. With the thumb at 166 to 208 and the button
  // held at 260, pages are sent until the thumb's end is at 260 or more. The layout is taken anew
  // at each tick because the window moves the thumb in between.
  const bool beyondThumb = code == SB_PAGEUP ? p < layout.nThumbStart : p > layout.nThumbEnd;
  if (beyondThumb)
    SendScroll(hWnd, nBar, code);
  else
    KillTimer(hWnd, kTimerRepeat);
  return 0;
}

}  // namespace

extern "C" LRESULT CALLBACK SkinSB_WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  tagSkinSBState* state = StateOf(hWnd);
  if (!state) return DefWindowProc(hWnd, message, wParam, lParam);
  switch (message) {
    case WM_NCHITTEST: return OnNcHitTest(*state, wParam, lParam);
    case WM_NCCALCSIZE: return OnNcCalcSize(*state, wParam, lParam);
    case WM_NCPAINT: return OnNcPaint(*state, wParam, lParam);
    case WM_STYLECHANGED: return OnStyleChanged(*state, wParam, lParam);
    case WM_NCMOUSEMOVE: return OnNcMouseMove(*state, wParam, lParam);
    case WM_NCMOUSELEAVE: return OnNcMouseLeave(*state, wParam, lParam);
    case WM_NCLBUTTONDOWN: return OnNcLButtonDown(*state, wParam, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(*state, wParam, lParam);
    case WM_LBUTTONUP: return OnLButtonUp(*state, wParam, lParam);
    case WM_TIMER: return OnTimer(*state, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK: return 0;
    case WM_NCDESTROY: {
      // The previous procedure is called through pfnOldProc in the state, so the state may be
      // released only after it returns.
      const LRESULT result = CallPrevious(*state, message, wParam, lParam);
      SkinSB_Uninit(hWnd);
      return result;
    }
    default: return CallPrevious(*state, message, wParam, lParam);
  }
}
