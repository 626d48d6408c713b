// GIF animations split into frames by the image library's own block parser, then every frame
// drawn, as the lobby shows animated pictures it downloaded.
#include <afxwin.h>

#include "GIFImage.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  CGIFImage Image;
  if (!Image.LoadFromMemroy(bytes.empty() ? nullptr : bytes.data(), static_cast<long>(bytes.size())) || Image.IsNull())
    return 0;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, 16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP hBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC hDC = CreateCompatibleDC(nullptr);
  HGDIOBJ hOld = SelectObject(hDC, hBitmap);
  CDC* pDC = CDC::FromHandle(hDC);
  for (int i = 0; i < Image.GetFrameCount() && i < 16; ++i) Image.DrawImageFrame(pDC, 0, 0);
  SelectObject(hDC, hOld);
  DeleteDC(hDC);
  DeleteObject(hBitmap);
  return 0;
}
