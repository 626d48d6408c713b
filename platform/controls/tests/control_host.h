// A visible top-level window that hosts controls in tests and records what they tell it:
// notifications, owner-draw requests and colour requests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/gdi.h"
#include "pf/user.h"

namespace tq {

// One WM_COMMAND taken apart. The defaulted comparison covers all three fields, so two records are
// equal only if the sending window matches too.
struct Notification {
  int id;
  int code;
  HWND from;
  bool operator==(const Notification&) const = default;
};

class ControlHost {
 public:
  std::vector<Notification> commands;
  // Copies of the structures, kept after the message is over; the device context in them is good
  // only while the control is drawing.
  std::vector<DRAWITEMSTRUCT> draws;
  std::vector<std::pair<UINT, HWND>> colourRequests;
  std::vector<UINT> mouseDowns;  // WM_LBUTTONDOWN reaching the host itself
  // The host does not own this brush; whoever sets it must keep it alive while controls may paint
  // and delete it afterwards.
  HBRUSH answerBrush = nullptr;  // answered to every WM_CTLCOLOR* when set
  COLORREF answerText = 0;
  // Zero leaves the height already in the request as it is.
  UINT fieldHeight = 0;          // WM_MEASUREITEM answers for item -1 and the others
  UINT itemHeight = 0;
  HWND hwnd = nullptr;

  ControlHost(int width = 320, int height = 240) {
    // A class name can be registered only once in a process, so the static runs this for the first
    // host and later hosts share the result.
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = proc;
      wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      wc.lpszClassName = "TqControlHost";
      return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // `this` travels as the creation parameter, so proc finds the object while the hwnd member is
    // still null. WS_CLIPCHILDREN keeps the host's background off its controls.
    hwnd = CreateWindowEx(0, "TqControlHost", "host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, width, height, nullptr, nullptr,
                          nullptr, this);
    pf::pumpUntilIdle();
  }
  ~ControlHost() { DestroyWindow(hwnd); }
  // The window holds a pointer to this object and the destructor destroys the window, so a copy
  // would leave two owners.
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;

  HWND add(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id, DWORD exStyle = 0) {
    // For a child window the menu argument carries the control's id.
    HWND child = CreateWindowEx(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(child, nullptr) << cls;
    return child;
  }

  std::vector<int> codesFrom(int id) const {
    std::vector<int> out;
    for (const auto& n : commands)
      if (n.id == id) out.push_back(n.code);
    return out;
  }

  void clear() {
    commands.clear();
    draws.clear();
    colourRequests.clear();
    mouseDowns.clear();
  }

  // A pixel of the host's client area as shown, controls included, after everything owed
  // was painted.
  COLORREF pixel(int x, int y) {
    pf::pumpUntilIdle();
    auto surface = pf::gdi::windowSurface(hwnd);
    // Points outside the surface give CLR_INVALID, which equals no RGB colour.
    if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return CLR_INVALID;
    const uint32_t p = surface->rawAt(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

  // A control's point in screen coordinates.
  static POINT screenPoint(HWND control, int x, int y) {
    POINT p{x, y};
    ClientToScreen(control, &p);
    return p;
  }
  static void click(HWND control, int x, int y, bool doubleClick = false) {
    pf::injectMouse(WM_MOUSEMOVE, screenPoint(control, x, y));
    // The double click takes the place of the button-down; a caller that wants the full sequence
    // makes a single click first.
    pf::injectMouse(doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, screenPoint(control, x, y), MK_LBUTTON);
    pf::injectMouse(WM_LBUTTONUP, screenPoint(control, x, y));
    pf::pumpUntilIdle();
  }

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
      SetWindowLongPtr(hwnd, GWLP_USERDATA,
                       reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<ControlHost*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE has stored the pointer get the default handling.
    if (!self) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
      case WM_COMMAND:
        // The code is widened as a signed 16-bit value, so negative ones survive: 0xFFFE is
        // recorded as -2, not 65534.
        self->commands.push_back({LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<HWND>(lParam)});
        return 0;
      case WM_DRAWITEM: self->draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return TRUE;
      case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // A combo box asks with item -1 for the height of its field, and with other numbers for
        // its list items.
        const UINT answer = mis->itemID == static_cast<UINT>(-1) ? self->fieldHeight : self->itemHeight;
        if (answer) mis->itemHeight = answer;
        return TRUE;
      }
      case WM_LBUTTONDOWN: self->mouseDowns.push_back(msg); return 0;
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORSTATIC:
        self->colourRequests.push_back({msg, reinterpret_cast<HWND>(lParam)});
        // The request is recorded either way; without a brush the default colours apply.
        if (!self->answerBrush) break;
        SetTextColor(reinterpret_cast<HDC>(wParam), self->answerText);
        return reinterpret_cast<LRESULT>(self->answerBrush);
      default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
};

}  // namespace tq
