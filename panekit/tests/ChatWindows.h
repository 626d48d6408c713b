// What the chat tests share: a top-level MFC window to host the log and the picker, and a pixel
// of what a top-level window shows.
#pragma once

#include <afxwin.h>

#include <gtest/gtest.h>

#include "pf/gdi.h"
#include "pf/user.h"

namespace panekit_test {

class Host : public CWnd {
 public:
  Host(int x, int y, int width, int height) {
    EXPECT_TRUE(CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr));
  }
  ~Host() override { DestroyWindow(); }
};

// At a point of the window rectangle, after everything due is painted.
inline COLORREF shownPixel(HWND topLevel, int x, int y) {
  pf::pumpUntilIdle();
  auto surface = pf::gdi::windowSurface(topLevel);
  if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return CLR_INVALID;
  const uint32_t p = surface->rawAt(x, y);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace panekit_test
