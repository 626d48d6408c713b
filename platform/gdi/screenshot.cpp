// Screenshots: a window's pixels as a PNG file.
#include "codecs.h"
#include "internal.h"

namespace pf::gdi {

// Cuts the window out of its root ancestor's surface, so a child window is saved as it appears
// within its top-level window. The steps run in order: check the handles, copy the pixels into a
// temporary bitmap, encode it, write the file. A window with zero width or height, or one without
// a surface, fails before anything is created.
bool saveWindowPng(HWND hwnd, const char* path) {
  if (!path) return failWith(ERROR_INVALID_PARAMETER, false);
  if (!IsWindow(hwnd)) return failWith(ERROR_INVALID_WINDOW_HANDLE, false);
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top) top = hwnd;
  RECT topRect{}, own{};
  GetWindowRect(top, &topRect);
  GetWindowRect(hwnd, &own);
  auto surface = windowSurface(top);
  const LONG w = own.right - own.left, h = own.bottom - own.top;
  if (!surface || w <= 0 || h <= 0) return failWith(ERROR_INVALID_WINDOW_HANDLE, false);
  BITMAPINFO bi{};
  // The negative height makes the section top-down, so its first row in memory is the top row of
  // the picture.
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP shot = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!shot) return false;
  auto b = bitmapOf(shot);
  // Offset of the window within the surface: with the root's left edge at 100 and the window's at
  // 110, dx is 10 and column 0 reads surface column 10.
  const LONG dx = own.left - topRect.left, dy = own.top - topRect.top;
  for (LONG y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(b->row(y));
    for (LONG x = 0; x < w; ++x) {
      const LONG sx = dx + x, sy = dy + y;
      // A window shows opaque: the alpha byte GDI leaves at 0 is not transparency here.
      row[x] = (sx < surface->width && sy < surface->height ? surface->rawAt(sx, sy) : 0) | 0xFF000000u;
    }
  }
  std::vector<BYTE> png;
  const bool encoded = encodePng(shot, png);
  // Deleted before the result is looked at, so both outcomes release the bitmap.
  DeleteObject(shot);
  if (!encoded) return failWith(ERROR_NOT_ENOUGH_MEMORY, false);
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A write that stores fewer bytes than the encoder produced counts as a failure too.
  const bool ok = WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) && written == png.size();
  CloseHandle(file);
  return ok;
}

}  // namespace pf::gdi
