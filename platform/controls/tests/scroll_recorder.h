// A scroll table put in front of the current one for a test's life, as a skinning library
// puts its own: it records which window and bar each of the eight functions was called for and
// passes the call on. It can also answer a track position of its own, as a bar that keeps its
// state itself does while its thumb is dragged.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tq {

class ScrollRecorder {
 public:
  struct Call {
    std::string function;
    HWND hwnd;
    int bar;
  };

  ScrollRecorder() {
    calls().clear();
    trackPos() = std::nullopt;
    EXPECT_TRUE(PlatformSwapScrollFunctions(&kTable, &previous()));
  }
  ~ScrollRecorder() { PlatformSwapScrollFunctions(&previous(), nullptr); }
  ScrollRecorder(const ScrollRecorder&) = delete;
  ScrollRecorder& operator=(const ScrollRecorder&) = delete;

  static std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
  }
  // When set, GetScrollInfo answers this track position.
  static std::optional<int>& trackPos() {
    static std::optional<int> p;
    return p;
  }
  static bool saw(const std::string& function, HWND hwnd, int bar) {
    return std::any_of(calls().begin(), calls().end(),
                       [&](const Call& c) { return c.function == function && c.hwnd == hwnd && c.bar == bar; });
  }

 private:
  static PLATFORM_SCROLL_FUNCTIONS& previous() {
    static PLATFORM_SCROLL_FUNCTIONS p{};
    return p;
  }
  static void record(const char* function, HWND hwnd, int bar) { calls().push_back({function, hwnd, bar}); }

  static int WINAPI setScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw) {
    record("SetScrollInfo", h, bar);
    return previous().setScrollInfo(h, bar, si, redraw);
  }
  static BOOL WINAPI getScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
    record("GetScrollInfo", h, bar);
    const BOOL got = previous().getScrollInfo(h, bar, si);
    if (got && trackPos() && (si->fMask & SIF_TRACKPOS)) si->nTrackPos = *trackPos();
    return got;
  }
  static int WINAPI setScrollPos(HWND h, int bar, int pos, BOOL redraw) {
    record("SetScrollPos", h, bar);
    return previous().setScrollPos(h, bar, pos, redraw);
  }
  static int WINAPI getScrollPos(HWND h, int bar) {
    record("GetScrollPos", h, bar);
    return previous().getScrollPos(h, bar);
  }
  static BOOL WINAPI setScrollRange(HWND h, int bar, int min, int max, BOOL redraw) {
    record("SetScrollRange", h, bar);
    return previous().setScrollRange(h, bar, min, max, redraw);
  }
  static BOOL WINAPI getScrollRange(HWND h, int bar, LPINT min, LPINT max) {
    record("GetScrollRange", h, bar);
    return previous().getScrollRange(h, bar, min, max);
  }
  static BOOL WINAPI showScrollBar(HWND h, int bar, BOOL show) {
    record("ShowScrollBar", h, bar);
    return previous().showScrollBar(h, bar, show);
  }
  static BOOL WINAPI enableScrollBar(HWND h, UINT bar, UINT arrows) {
    record("EnableScrollBar", h, static_cast<int>(bar));
    return previous().enableScrollBar(h, bar, arrows);
  }

  static constexpr PLATFORM_SCROLL_FUNCTIONS kTable{setScrollInfo,  getScrollInfo,  setScrollPos,  getScrollPos,
                                                    setScrollRange, getScrollRange, showScrollBar, enableScrollBar};
};

// What a window's bar says through the scroll functions.
inline SCROLLINFO scrollInfoOf(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_TRUE(GetScrollInfo(hwnd, bar, &si));
  return si;
}

inline bool hasBar(HWND hwnd, int bar) {
  return (GetWindowLong(hwnd, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

}  // namespace tq
