// Painting: BeginPaint and EndPaint over the update region, the region forms of invalidation,
// and what the default window procedure draws (the class background, the frame).
#include "internal.h"

namespace pf::gdi {
namespace {

// A DC of the window's client area that reaches only `region` (client coordinates).
HDC regionDC(HWND hwnd, const RegionData& region) {
  HDC hdc = GetDC(hwnd);
  auto dc = dcOf(hdc);
  if (!dc) return nullptr;
  RegionData area = region;
  area.offset(dc->origin.x, dc->origin.y);
  dc->visible = dc->visible ? combine(*dc->visible, area, RGN_AND) : area;
  return hdc;
}

void defaultPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
}

BOOL eraseWithClassBrush(HWND hwnd, HDC hdc) {
  auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd, GCL_HBRBACKGROUND));
  RECT box{};
  if (!brush || GetClipBox(hdc, &box) == ERROR) return FALSE;
  return FillRect(hdc, &box, brush) ? TRUE : FALSE;
}

void eraseUpdateRegion(HWND hwnd) {
  auto pending = pendingPaint(hwnd);
  if (!pending || !pending->erase) return;
  HDC hdc = regionDC(hwnd, pending->region);
  if (!hdc) return;
  hideCaretForPaint(hwnd);
  // Taken before the message, as BeginPaint takes it: a window that redraws itself from inside
  // WM_ERASEBKGND is not asked to erase again.
  clearPendingErase(hwnd);
  if (!SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0)) restorePendingErase(hwnd);
  ReleaseDC(hwnd, hdc);
  showCaretAfterPaint(hwnd);
}

// The frame of the styles: face-coloured borders, an outer line for bordered windows, and
// the caption bar in the active or inactive caption colour.
void paintFrame(HWND hwnd) {
  RECT window{}, client{};
  if (!GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client)) return;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const RECT inWindow{origin.x - window.left, origin.y - window.top, origin.x - window.left + client.right,
                      origin.y - window.top + client.bottom};
  const RECT all{0, 0, window.right - window.left, window.bottom - window.top};
  if (EqualRect(&inWindow, &all)) return;
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc) return;
  ExcludeClipRect(hdc, inWindow.left, inWindow.top, inWindow.right, inWindow.bottom);
  FillRect(hdc, &all, GetSysColorBrush(COLOR_BTNFACE));
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
  RECT edge = all;
  if (style & (WS_BORDER | WS_THICKFRAME | WS_DLGFRAME)) {
    FrameRect(hdc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    if (!(style & (WS_THICKFRAME | WS_DLGFRAME))) InflateRect(&edge, -1, -1);
  }
  // A plain bordered window keeps its edges outermost, inside any border line.
  if (!(style & (WS_THICKFRAME | WS_DLGFRAME))) {
    if (exStyle & WS_EX_CLIENTEDGE) DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (exStyle & WS_EX_STATICEDGE) DrawEdge(hdc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
  if ((style & WS_CAPTION) == WS_CAPTION) {
    const bool active = GetActiveWindow() == hwnd;
    RECT caption{inWindow.left, inWindow.top - GetSystemMetrics(SM_CYCAPTION), inWindow.right, inWindow.top};
    FillRect(hdc, &caption, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  }
  ReleaseDC(hwnd, hdc);
}

// The system colours behind each kind of control: window colours for edits and lists, the
// face colour for buttons, statics and dialogs.
LRESULT controlColour(UINT message, HDC hdc) {
  const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  const int background = message == WM_CTLCOLORSCROLLBAR ? COLOR_SCROLLBAR : window ? COLOR_WINDOW : COLOR_BTNFACE;
  SetTextColor(hdc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  SetBkColor(hdc, GetSysColor(background));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

const bool g_paintServicesGiven =
    (setPaintServices({defaultPaint, eraseWithClassBrush, paintFrame, eraseUpdateRegion, controlColour}), true);

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

extern "C" {

// The update region becomes the DC's reach; the window no longer owes it. The frame is
// painted first (WM_NCPAINT), then the background erased through WM_ERASEBKGND; fErase says
// whether the window left that to the painter.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (!lpPaint) return failWith<HDC>(ERROR_INVALID_PARAMETER, nullptr);
  *lpPaint = PAINTSTRUCT{};
  if (!IsWindow(hWnd)) return failWith<HDC>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
  hideCaretForPaint(hWnd);
  const pf::PendingPaint pending = pf::takePendingPaint(hWnd).value_or(pf::PendingPaint{});
  if (pending.frame) SendMessage(hWnd, WM_NCPAINT, 1, 0);
  HDC hdc = regionDC(hWnd, pending.region);
  if (!hdc) return nullptr;
  lpPaint->hdc = hdc;
  lpPaint->rcPaint = pending.region.bounds();
  lpPaint->fErase = pending.erase && SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
  return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) return FALSE;
  ReleaseDC(hWnd, lpPaint->hdc);
  showCaretAfterPaint(hWnd);
  presentWindow(hWnd);
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  if (!hrgnUpdate) return pf::redrawWindow(hWnd, lprcUpdate, nullptr, flags);
  auto region = regionOf(hrgnUpdate);
  if (!region) return FALSE;
  return pf::redrawWindow(hWnd, nullptr, &region->data, flags);
}

BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  return RedrawWindow(hWnd, nullptr, hRgn, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0));
}

BOOL WINAPI ValidateRgn(HWND hWnd, HRGN hRgn) { return RedrawWindow(hWnd, nullptr, hRgn, RDW_VALIDATE); }

int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
  auto target = regionOf(hRgn);
  if (!target) return ERROR;
  if (!IsWindow(hWnd)) return failWith<int>(ERROR_INVALID_WINDOW_HANDLE, ERROR);
  GetUpdateRect(hWnd, nullptr, bErase);
  auto pending = pf::pendingPaint(hWnd);
  target->data = pending ? pending->region : RegionData{};
  return target->data.complexity();
}

}  // extern "C"
