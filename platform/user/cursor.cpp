// The cursor: SetCursor and GetCursor, and DefWindowProc's answer to WM_SETCURSOR.
#include "internal.h"

#include <atomic>

namespace pf::user {
namespace {

std::atomic<HCURSOR> g_cursor{nullptr};

std::function<HCURSOR(LPCSTR)>& systemCursorLoader() {
  static auto* load = new std::function<HCURSOR(LPCSTR)>;
  return *load;
}

HCURSOR systemCursor(LPCSTR id) {
  const auto& load = systemCursorLoader();
  return load ? load(id) : nullptr;
}

// The cursor the frame shows: the sizing arrows over the sizing border, the arrow elsewhere.
LPCSTR frameCursor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}

}  // namespace

// A child lets its parent choose first; in the client area the class cursor shows, over the
// frame the system's cursor for the hit.
LRESULT defaultSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) {
    HWND parent = GetParent(hwnd);
    if (parent && SendMessage(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  }
  const auto hit = static_cast<SHORT>(LOWORD(lParam));
  if (hit == HTCLIENT) {
    auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtr(hwnd, GCL_HCURSOR));
    if (!cursor) return FALSE;
    SetCursor(cursor);
    return TRUE;
  }
  if (hit == HTERROR) return FALSE;
  SetCursor(systemCursor(frameCursor(hit)));
  return TRUE;
}

}  // namespace pf::user

namespace pf {

void setSystemCursors(std::function<HCURSOR(LPCSTR)> load) { user::systemCursorLoader() = std::move(load); }

}  // namespace pf

extern "C" {

HCURSOR WINAPI SetCursor(HCURSOR hCursor) { return pf::user::g_cursor.exchange(hCursor); }

HCURSOR WINAPI GetCursor() { return pf::user::g_cursor.load(); }

}  // extern "C"
