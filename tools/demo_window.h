// What the demo programs share: with a display a demo window runs live until it is closed;
// without one the demo saves what it shows as PNG screenshots and prints their paths.
#pragma once

#include <windows.h>

#include "pf/compose.h"
#include "pf/gdi.h"

#include <atlimage.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace demo {

// True after a live run on the display; false at once when there is no display.
inline bool runLiveOnDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

inline bool saveScreenshot(const char* program, HWND window, const std::string& path, const char* what) {
  if (!pf::gdi::saveWindowPng(window, path.c_str())) {
    std::fprintf(stderr, "%s: cannot save %s\n", program, path.c_str());
    return false;
  }
  std::printf("%s screenshot: %s\n", what, path.c_str());
  return true;
}

// Saves what the screen shows over the first window's rectangle: the top-level windows given,
// bottom first, each as it appears (layered windows with their alpha).
inline bool saveScreenPng(const char* program, const std::vector<HWND>& windows, const std::string& path,
                          const char* what) {
  RECT area{};
  if (windows.empty() || !GetWindowRect(windows.front(), &area)) return false;
  CImage shot;
  shot.Create(area.right - area.left, -(area.bottom - area.top), 32, CImage::createAlphaChannel);
  for (HWND window : windows) {
    RECT r{};
    GetWindowRect(window, &r);
    auto shown = pf::composeWindow(window);
    if (!shown) continue;
    for (LONG y = 0; y < shown->height; ++y)
      for (LONG x = 0; x < shown->width; ++x) {
        const int sx = r.left - area.left + x, sy = r.top - area.top + y;
        if (sx < 0 || sy < 0 || sx >= shot.GetWidth() || sy >= shot.GetHeight()) continue;
        const uint32_t over = shown->rawAt(x, y), alpha = over >> 24;
        auto* pixel = static_cast<uint32_t*>(shot.GetPixelAddress(sx, sy));
        uint32_t mixed = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t top = (over >> shift) & 0xFF, bottom = (*pixel >> shift) & 0xFF;
          mixed |= ((top * alpha + bottom * (255 - alpha) + 127) / 255) << shift;
        }
        *pixel = mixed;
      }
  }
  if (FAILED(shot.Save(path.c_str()))) {
    std::fprintf(stderr, "%s: cannot save %s\n", program, path.c_str());
    return false;
  }
  std::printf("%s screenshot: %s\n", what, path.c_str());
  return true;
}

}  // namespace demo
