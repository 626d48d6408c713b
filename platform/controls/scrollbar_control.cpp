// The SCROLLBAR control: a bar of its own client area whose requests go to its parent as
// WM_HSCROLL/WM_VSCROLL with the control in lParam; the scroll functions reach it with SB_CTL
// as its SBM_ messages.
#include "scroll_bars.h"

namespace pf::controls {
namespace {

// The window procedure sends SBM_ messages to scrollBarMessage, which works on the SB_CTL slot of
// the window's shared bar state and redraws after a change. Mouse presses go to trackScrollBar and
// keys become requests to the parent. A key does not move the bar: it is up to the parent to set a
// new position, which comes back as an SBM_ message.
ScrollBar* stateOf(HWND hwnd) {
  auto bars = scrollBarsOf(hwnd);
  return bars ? &bars->bars[SB_CTL] : nullptr;
}

// A key press sends its request followed at once by SB_ENDSCROLL, the same ending a mouse press
// gets. Without a parent nothing is sent.
void sendKeyRequest(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  const UINT message = scrollBarVertical(hwnd, SB_CTL) ? WM_VSCROLL : WM_HSCROLL;
  SendMessage(parent, message, code, reinterpret_cast<LPARAM>(hwnd));
  SendMessage(parent, message, SB_ENDSCROLL, reinterpret_cast<LPARAM>(hwnd));
}

// Both arrow pairs work whatever the bar's direction. For other keys the result is false and code
// is left as it was.
bool keyRequest(WPARAM vk, WORD* code) {
  switch (vk) {
    case VK_UP:
    case VK_LEFT: *code = SB_LINEUP; return true;
    case VK_DOWN:
    case VK_RIGHT: *code = SB_LINEDOWN; return true;
    case VK_PRIOR: *code = SB_PAGEUP; return true;
    case VK_NEXT: *code = SB_PAGEDOWN; return true;
    case VK_HOME: *code = SB_TOP; return true;
    case VK_END: *code = SB_BOTTOM; return true;
    default: return false;
  }
}

// The new values must be applied before scrollable is asked about them. Unlike a standard bar, the
// control is not hidden when it cannot scroll; at most its arrows are disabled.
LRESULT setInfo(HWND hwnd, ScrollBar& bar, const SCROLLINFO& info, bool redraw) {
  const int pos = applyScrollInfo(bar, info);
  if (info.fMask & SIF_DISABLENOSCROLL)
    bar.disabledArrows = scrollable(bar.min, bar.max, bar.page) ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
  if (redraw) redrawScrollBar(hwnd, SB_CTL);
  return pos;
}

LRESULT scrollBarMessage(HWND hwnd, ScrollBar& bar, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case SBM_SETPOS: {
      const int previous = bar.pos;
      // The cast to int restores negative positions: -5 widened to WPARAM by the sender comes back
      // as -5.
      setInfo(hwnd, bar, SCROLLINFO{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0}, lParam != 0);
      return previous;
    }
    case SBM_GETPOS: return bar.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      const int previous = bar.pos;
      setInfo(hwnd, bar, SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0},
              msg == SBM_SETRANGEREDRAW);
      return previous;
    }
    case SBM_GETRANGE:
      // Either pointer may be null, and that value is then skipped.
      if (wParam) *reinterpret_cast<LPINT>(wParam) = bar.min;
      if (lParam) *reinterpret_cast<LPINT>(lParam) = bar.max;
      return 0;
    case SBM_ENABLE_ARROWS: {
      const UINT wanted = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
      // FALSE tells the sender that nothing changed, and saves a redraw.
      if (bar.disabledArrows == wanted) return FALSE;
      bar.disabledArrows = wanted;
      redrawScrollBar(hwnd, SB_CTL);
      return TRUE;
    }
    case SBM_SETSCROLLINFO: {
      auto* info = reinterpret_cast<LPCSCROLLINFO>(lParam);
      // The record is checked here because SetScrollInfo forwards SB_CTL before its own check and
      // a message may also be sent directly. A bad record gives 0 and sets no last error.
      if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) return 0;
      return setInfo(hwnd, bar, *info, wParam != 0);
    }
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<LPSCROLLINFO>(lParam);
      if (!info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) return FALSE;
      readScrollInfo(bar, info);
      return (info->fMask & SIF_ALL) ? TRUE : FALSE;
    }
    default: return 0;
  }
}

LRESULT CALLBACK scrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages in this range do not reach DefWindowProc, even those that scrollBarMessage has no
  // case for.
  if (msg >= SBM_SETPOS && msg <= SBM_GETSCROLLINFO) {
    ScrollBar* bar = stateOf(hwnd);
    return bar ? scrollBarMessage(hwnd, *bar, msg, wParam, lParam) : 0;
  }
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (HDC hdc = BeginPaint(hwnd, &ps)) {
        paintScrollBarControl(hwnd, hdc);
        EndPaint(hwnd, &ps);
      }
      return 0;
    }
    // Claims the erase as done, so no background is painted ahead of WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; treating it as a
    // press keeps fast clicks on an arrow from being lost.
    case WM_LBUTTONDBLCLK: {
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Tracking compares against screen rectangles, so the client point is converted first. The
      // call returns only when tracking has ended.
      ClientToScreen(hwnd, &screen);
      trackScrollBar(hwnd, SB_CTL, screen);
      return 0;
    }
    case WM_KEYDOWN: {
      WORD code = 0;
      if (keyRequest(wParam, &code)) sendKeyRequest(hwnd, code);
      return 0;
    }
    // Keeps a dialog from using the arrow keys to move the focus away.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ENABLE: redrawScrollBar(hwnd, SB_CTL); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

const bool g_registered = [] {
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = scrollBarProc;
  wc.lpszClassName = "ScrollBar";
  return RegisterClass(&wc) != 0;
}();

}  // namespace
}  // namespace pf::controls
