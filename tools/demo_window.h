// What the demo programs share: with a display a demo window runs live until it is closed;
// without one the demo saves what it shows as PNG screenshots and prints their paths.
#pragma once

#include <windows.h>

#include "pf/gdi.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace demo
