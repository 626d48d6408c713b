// A 32-bit top-down DIB section selected into a memory DC, for pixel tests of drawing calls.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tq {

// Gives a test a drawing surface whose pixels it can read and write directly. The constructor
// fills the pixels, drawing calls go through dc, and at() looks at the same memory. That memory
// belongs to the bitmap, so bits is valid only while the Canvas lives.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;

  Canvas(int w, int h, uint32_t fill = 0) : width(w), height(h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height puts row 0 at the top.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    for (int i = 0; i < w * h; ++i) bits[i] = fill;
  }
  ~Canvas() {
    // A bitmap still selected into a DC cannot be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  uint32_t& at(int x, int y) { return bits[y * width + x]; }
  uint32_t at(int x, int y) const { return bits[y * width + x]; }
};

}  // namespace tq
