// Small stand-ins for controls in the dialog tests, whose state the tests read directly: they
// answer WM_GETDLGCODE and the button messages the dialog manager sends as the real classes do.
#pragma once

#include <windows.h>

#include <utility>

namespace tq {

inline void notifyParent(HWND hwnd, WORD code) {
  SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// A push button: BS_DEFPUSHBUTTON in its style shows it as the default one.
inline LRESULT CALLBACK TestButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_BUTTON | ((GetWindowLong(hwnd, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                                           : DLGC_UNDEFPUSHBUTTON);
    case BM_SETSTYLE:
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((GetWindowLong(hwnd, GWL_STYLE) & ~0x0F) | (wParam & 0x0F)));
      return 0;
    case BM_CLICK:
    case WM_LBUTTONUP: notifyParent(hwnd, BN_CLICKED); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// A radio button keeping its check in the user data.
inline LRESULT CALLBACK TestRadioProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BM_GETCHECK: return GetWindowLongPtr(hwnd, GWLP_USERDATA);
    case BM_SETCHECK: SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam)); return 0;
    case BM_CLICK:
      SetWindowLongPtr(hwnd, GWLP_USERDATA, BST_CHECKED);
      notifyParent(hwnd, BN_CLICKED);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// An edit that types characters at its end and counts EM_SETSEL in its user data.
inline LRESULT CALLBACK TestEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_SETSEL: SetWindowLongPtr(hwnd, GWLP_USERDATA, GetWindowLongPtr(hwnd, GWLP_USERDATA) + 1); return 0;
    case WM_CHAR: {
      char text[256] = {};
      const int n = GetWindowText(hwnd, text, sizeof text - 1);
      text[n] = static_cast<char>(wParam);
      SetWindowText(hwnd, text);
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

inline void registerTestControls() {
  const std::pair<const char*, WNDPROC> classes[] = {{"TestButton", TestButtonProc},
                                                     {"TestRadio", TestRadioProc},
                                                     {"TestEdit", TestEditProc}};
  for (const auto& [name, proc] : classes) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
  }
}

}  // namespace tq
