// The non-client area: the default hit codes of the frame, the work area and the window's
// minimum and maximum sizes, and the loop that moves or sizes a window while the mouse
// drags its caption or border.
#include "internal.h"

#include <algorithm>

namespace pf::user {
namespace {

// The outer frame's thickness: the sizing border, the dialog frame or the thin border.
int outerFrame(DWORD style, DWORD exStyle) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  return (style & WS_BORDER) ? GetSystemMetrics(SM_CXBORDER) : 0;
}

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The sizing border: which edge or corner holds the point (corners reach one caption button
// along each edge, as Windows draws them).
LRESULT sizingHit(const RECT& window, POINT p, int frame) {
  const int corner = GetSystemMetrics(SM_CXSIZE);
  const bool left = p.x < window.left + frame, right = p.x >= window.right - frame;
  const bool top = p.y < window.top + frame, bottom = p.y >= window.bottom - frame;
  const bool nearLeft = p.x < window.left + corner, nearRight = p.x >= window.right - corner;
  const bool nearTop = p.y < window.top + corner, nearBottom = p.y >= window.bottom - corner;
  if (top) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
  if (bottom) return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
  if (left) return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
  if (right) return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
  return HTNOWHERE;
}

LRESULT captionHit(DWORD style, const RECT& caption, POINT p) {
  const int button = GetSystemMetrics(SM_CXSIZE);
  if ((style & WS_SYSMENU) && p.x < caption.left + button) return HTSYSMENU;
  LONG right = caption.right;
  if (style & WS_SYSMENU) {
    if (p.x >= right - button) return HTCLOSE;
    right -= button;
  }
  if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
    if (p.x >= right - button && p.x < right) return HTMAXBUTTON;
    if (p.x >= right - 2 * button && p.x < right - button) return HTMINBUTTON;
  }
  return HTCAPTION;
}

// The window rectangle in the coordinates SetWindowPos takes: the parent's client area for
// a child, the screen otherwise.
RECT placementRect(HWND hwnd, RECT screen) {
  if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&screen), 2);
  return screen;
}

RECT dragged(const RECT& start, UINT side, LONG dx, LONG dy, const MINMAXINFO& mmi) {
  RECT r = start;
  const bool left = side == WMSZ_LEFT || side == WMSZ_TOPLEFT || side == WMSZ_BOTTOMLEFT;
  const bool right = side == WMSZ_RIGHT || side == WMSZ_TOPRIGHT || side == WMSZ_BOTTOMRIGHT;
  const bool top = side == WMSZ_TOP || side == WMSZ_TOPLEFT || side == WMSZ_TOPRIGHT;
  const bool bottom = side == WMSZ_BOTTOM || side == WMSZ_BOTTOMLEFT || side == WMSZ_BOTTOMRIGHT;
  if (left) r.left += dx;
  if (right) r.right += dx;
  if (top) r.top += dy;
  if (bottom) r.bottom += dy;
  const LONG width = std::clamp(r.right - r.left, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
  const LONG height = std::clamp(r.bottom - r.top, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
  if (left)
    r.left = r.right - width;
  else
    r.right = r.left + width;
  if (top)
    r.top = r.bottom - height;
  else
    r.bottom = r.top + height;
  return r;
}

}  // namespace

RECT workArea() { return RECT{0, 0, kScreenWidth, kScreenHeight}; }

MINMAXINFO defaultMinMaxInfo(DWORD style, DWORD exStyle) {
  const RECT work = workArea();
  const int frame = outerFrame(style, exStyle);
  MINMAXINFO mmi{};
  mmi.ptMaxSize = {work.right - work.left + 2 * frame, work.bottom - work.top + 2 * frame};
  mmi.ptMaxPosition = {work.left - frame, work.top - frame};
  mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  return mmi;
}

MINMAXINFO minMaxInfoOf(HWND hwnd) {
  MINMAXINFO mmi = defaultMinMaxInfo(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)),
                                     static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)));
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

LRESULT defaultHitTest(HWND hwnd, POINT p) {
  RECT window{}, client{};
  if (!GetWindowRect(hwnd, &window) || !inside(window, p) || !windowRegionHolds(hwnd, p)) return HTNOWHERE;
  screenRectOf(hwnd, &client, true);
  if (inside(client, p)) return HTCLIENT;
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
  const int frame = outerFrame(style, exStyle);
  if (frame > 0) {
    RECT within{window.left + frame, window.top + frame, window.right - frame, window.bottom - frame};
    if (!inside(within, p)) {
      if ((style & WS_THICKFRAME) && !(style & (WS_MAXIMIZE | WS_MINIMIZE))) return sizingHit(window, p, frame);
      return HTBORDER;
    }
  }
  if ((style & WS_CAPTION) == WS_CAPTION) {
    const int height = (exStyle & WS_EX_TOOLWINDOW) ? 15 : GetSystemMetrics(SM_CYCAPTION);
    RECT caption{window.left + frame, window.top + frame, window.right - frame, window.top + frame + height};
    if (inside(caption, p)) return captionHit(style, caption, p);
  }
  if ((style & WS_VSCROLL) && p.x >= client.right && p.y >= client.top && p.y < client.bottom) return HTVSCROLL;
  if ((style & WS_HSCROLL) && p.y >= client.bottom && p.x >= client.left && p.x < client.right) return HTHSCROLL;
  return HTBORDER;
}

// WM_SYSCOMMAND's SC_MOVE and SC_SIZE (with the WMSZ_ edge in the low bits): follows the
// mouse from where it was pressed until the left button comes up; Escape puts the window back.
void runSizeMove(HWND hwnd, WPARAM command) {
  const bool moving = (command & 0xFFF0) == SC_MOVE;
  const UINT side = static_cast<UINT>(command & 0x0F);
  if (!moving && (side < WMSZ_LEFT || side > WMSZ_BOTTOMRIGHT)) return;
  if (IsZoomed(hwnd) || IsIconic(hwnd)) return;
  RECT start{};
  if (!GetWindowRect(hwnd, &start)) return;
  // Where the mouse was when the press that started this was queued: callers pass client
  // points in lParam as often as screen points, so the message's own position is the anchor.
  const DWORD pos = GetMessagePos();
  const POINT anchor{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
  const MINMAXINFO mmi = moving ? MINMAXINFO{} : minMaxInfoOf(hwnd);
  auto place = [hwnd](RECT screen) {
    const RECT r = placementRect(hwnd, screen);
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  auto follow = [&](POINT p) {
    const LONG dx = p.x - anchor.x, dy = p.y - anchor.y;
    RECT r{};
    if (moving) {
      r = RECT{start.left + dx, start.top + dy, start.right + dx, start.bottom + dy};
      SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    } else {
      r = dragged(start, side, dx, dy, mmi);
      SendMessage(hwnd, WM_SIZING, side, reinterpret_cast<LPARAM>(&r));
    }
    if (IsWindow(hwnd)) place(r);
  };
  SetCapture(hwnd);
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  bool done = false, cancelled = false;
  pf::runModalLoop([&] { return done || !IsWindow(hwnd) || GetCapture() != hwnd; }, nullptr, [&](MSG& m) {
    switch (m.message) {
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE: follow(m.pt); return true;
      case WM_LBUTTONUP:
      case WM_NCLBUTTONUP:
        follow(m.pt);
        done = true;
        return true;
      case WM_KEYDOWN:
        if (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN) {
          cancelled = m.wParam == VK_ESCAPE;
          done = true;
        }
        return true;
      default: return false;
    }
  });
  if (!IsWindow(hwnd)) return;
  if (cancelled) place(start);
  if (GetCapture() == hwnd) ReleaseCapture();
  SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace pf::user

extern "C" {

BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT, PVOID pvParam, UINT) {
  if (uiAction != SPI_GETWORKAREA || !pvParam) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *static_cast<RECT*>(pvParam) = pf::user::workArea();
  return TRUE;
}

}  // extern "C"
