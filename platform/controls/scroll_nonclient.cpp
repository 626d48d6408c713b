// The standard scroll bars in the non-client area of WS_HSCROLL/WS_VSCROLL windows: drawn
// after the frame, with the size box where both meet, and tracked when pressed.
#include "scroll_bars.h"

namespace pf::controls {
namespace {

void paintStandardBars(HWND hwnd) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  if (!(style & (WS_HSCROLL | WS_VSCROLL))) return;
  redrawScrollBar(hwnd, SB_VERT);
  redrawScrollBar(hwnd, SB_HORZ);
  if ((style & WS_HSCROLL) && (style & WS_VSCROLL)) {
    RECT vert = scrollBarScreenRect(hwnd, SB_VERT), window{};
    GetWindowRect(hwnd, &window);
    RECT box{vert.left, vert.bottom, vert.right, vert.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    OffsetRect(&box, -window.left, -window.top);
    if (HDC hdc = GetWindowDC(hwnd)) {
      FillRect(hdc, &box, GetSysColorBrush(COLOR_BTNFACE));
      ReleaseDC(hwnd, hdc);
    }
  }
}

void pressStandardBar(HWND hwnd, UINT hit, POINT screen) {
  trackScrollBar(hwnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, screen);
}

const bool g_given = (setNonClientScrollBars({paintStandardBars, pressStandardBar}), true);

}  // namespace
}  // namespace pf::controls
